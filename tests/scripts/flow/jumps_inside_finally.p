{ A finally part runs for something (an exception in flight, an Exit under
  way) and keeps it while its own statements run: loops with Break and
  Continue, a Goto that stays in the part, try statements left by a jump
  that stays in it.  It goes on at the end of the part.  So too in the
  finally part of a try statement whose except part ran before. }
label again, back, inside;
var
  i, k, h: Integer;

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

{ An except part ran and ended; its statement's finally part holds a try
  statement whose finally part runs for an exception (or an Exit) and
  leaves a try statement by a jump that stays inside it. }
procedure AfterExceptPart(How: Integer);
begin
  try
    raise 'first';
  except
  finally
    try
      if How = 4 then Exit;
      raise 'second';
    finally
      k := 0;
      case How of
        1, 4: for i := 1 to 3 do
             try
               if i = 2 then Break;
             except
             end;
        2: for i := 1 to 3 do
             try
               Continue;
             finally
             end;
        3: while k < 3 do
           begin
             Inc(k);
             try
               if k = 2 then goto inside;
             except
             end;
           end;
      end;
inside:
      WriteLn('  inner finally done, i=', i, ' k=', k);
    end;
    WriteLn('  not reached');
  end;
  WriteLn('  not reached either');
end;

begin
  for h := 1 to 4 do
    try
      AfterExceptPart(h);
      WriteLn('After an except part ', h, ': returned');
    except
      WriteLn('After an except part ', h, ': caught ', Exception.Message);
    end;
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
