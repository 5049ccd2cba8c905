{ A finally part runs for something (an exception in flight, an Exit under
  way) and keeps it while its own statements run: loops with Break and
  Continue, a Goto that stays in the part, try statements left by a jump
  that stays in it.  It goes on at the end of the part. }
label again, back;
var
  i, k: Integer;

procedure ExitKeptThroughLoop;
begin
  try
    Exit;
  finally
    for i := 1 to 3 do
      try
        WriteLn('  inner ', i);
      finally
        if i = 2 then Break;
      end;
    WriteLn('  after the loop ', i);
  end;
  WriteLn('  not reached');
end;

procedure ExitKeptThroughGoto;
begin
  try
    Exit;
  finally
    k := 0;
again:
    Inc(k);
    if k < 3 then goto again;
    WriteLn('  finally k=', k);
  end;
  WriteLn('  not reached');
end;

procedure BreakEndsExceptPart;
var v: Integer;
begin
  try
    raise 'first';
  except
    for v := 1 to 3 do
      try
        if v = 2 then Exit;
      except
      finally
        if v = 2 then Break;
      end;
  finally
    WriteLn('  finally once');
  end;
  WriteLn('  after the statement');
end;

begin
  try
    try
      raise 'x';
    finally
      for i := 1 to 2 do
        try
          Break;
        except
        end;
    end;
    WriteLn('not reached');
  except
    WriteLn('Break through a try in finally: caught ', Exception.Message);
  end;
  try
    try
      raise 'y';
    finally
      k := 0;
back:
      Inc(k);
      if k < 3 then goto back;
    end;
    WriteLn('not reached');
  except
    WriteLn('Goto in finally: caught ', Exception.Message, ' k=', k);
  end;
  WriteLn('Exit through a loop in finally');
  ExitKeptThroughLoop;
  WriteLn('Exit through a Goto in finally');
  ExitKeptThroughGoto;
  WriteLn('Break to the end of an except part');
  BreakEndsExceptPart;
  WriteLn('end');
end.
