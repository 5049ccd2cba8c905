{ Leaving try blocks by a jump.  A Goto back to before a try statement
  leaves it (its finally part runs, its handler is closed: an exception
  raised later is not taken by it).  Exit, Break or Continue in a finally
  part that runs for an exception end that part and drop the exception,
  as a Goto out of it does. }
label again, retry, skip;
var
  n, i: Integer;

procedure RetryInRoutine;
begin
  n := 0;
retry:
  Inc(n);
  try
    if n < 3 then goto retry;
  finally
    WriteLn('  finally ', n);
  end;
  WriteLn('  exiting');
end;

procedure ExitDrops;
begin
  try
    raise 'in flight';
  finally
    Exit;
  end;
end;

procedure BreakDrops;
begin
  for i := 1 to 3 do
  begin
    try
      raise 'in flight ' + IntToStr(i);
    finally
      WriteLn('  finally ', i);
      if i = 2 then Break else Continue;
    end;
  end;
  WriteLn('  after the loop ', i);
end;

begin
  n := 0;
again:
  Inc(n);
  try
    if n < 3 then goto again;
    WriteLn('left the retries at ', n);
  except
    WriteLn('not reached: stale handler ', Exception.Message);
  end;
  WriteLn('retry in a routine');
  RetryInRoutine;
  try
    ExitDrops;
    WriteLn('Exit in finally: dropped');
    BreakDrops;
    WriteLn('Break, Continue in finally: dropped');
    try
      raise 'in flight';
    finally
      goto skip;
    end;
skip:
    WriteLn('Goto out of finally: dropped');
  except
    WriteLn('not reached: ', Exception.Message);
  end;
  try
    raise 'uncaught';
  except
    WriteLn('handled once: ', Exception.Message);
  end;
end.
