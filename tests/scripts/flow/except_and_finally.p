{ try ... except ... finally: the finally part runs on every way out of
  the except part too (an exception, Exit, Break, a routine that raises),
  once, and an exception of the finally part itself is not sent back to
  it. }
label inside;
var
  i: Integer;

procedure Fail(const What: string);
begin
  raise What;
end;

procedure Raising;
begin
  try
    raise 'first';
  except
    WriteLn('  except ', Exception.Message);
    raise 'second';
  finally
    WriteLn('  finally');
  end;
  WriteLn('  not reached');
end;

procedure Exiting;
begin
  try
    raise 'first';
  except
    WriteLn('  except');
    Exit;
  finally
    WriteLn('  finally');
  end;
  WriteLn('  not reached');
end;

procedure CallingLast;
begin
  try
    raise 'first';
  except
    Fail('from a call');
  finally
    WriteLn('  finally');
  end;
end;

procedure HandledInside;
begin
  try
    raise 'first';
  except
    try
      Fail('inner');
    except
      WriteLn('  inner handled: ', Exception.Message);
    end;
    WriteLn('  except goes on');
  finally
    WriteLn('  finally');
  end;
  WriteLn('  after the statement');
end;

procedure FinallyRaises;
begin
  try
    raise 'first';
  except
    WriteLn('  except');
  finally
    WriteLn('  finally');
    Fail('from finally');
  end;
end;

begin
  WriteLn('the except part raises');
  try Raising; except WriteLn('caught ', Exception.Message); end;
  WriteLn('the except part exits');
  Exiting;
  WriteLn('the except part breaks');
  for i := 1 to 3 do
    try
      if i = 2 then raise 'two';
      WriteLn('  body ', i);
    except
      WriteLn('  except ', i);
      Break;
    finally
      WriteLn('  finally ', i);
    end;
  WriteLn('  after the loop ', i);
  WriteLn('a routine called last in the except part raises');
  try CallingLast; except WriteLn('caught ', Exception.Message); end;
  WriteLn('handled inside the except part');
  HandledInside;
  WriteLn('the finally part raises after the except part');
  try FinallyRaises; except WriteLn('caught ', Exception.Message); end;
  WriteLn('a Goto inside the except part');
  try
    raise 'x';
  except
    i := 0;
inside:
    Inc(i);
    if i < 3 then goto inside;
    WriteLn('  except ', i);
  finally
    WriteLn('  finally');
  end;
  WriteLn('end');
end.
