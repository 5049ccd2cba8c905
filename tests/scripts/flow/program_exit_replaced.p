{ The program's own Exit, run through a finally part, is replaced by an
  exception that leaves the part, as an Exit of a routine is: once the
  exception is handled, the program goes on after the handler.  Raised
  in the finally part itself, in a routine it calls, or in a finally part
  that an except part's Exit runs. }
procedure Cleanup;
begin
  raise 'cleanup failed';
end;

begin
  try
    try
      Exit;
    finally
      raise 'boom';
    end;
  except
    WriteLn('caught ', Exception.Message);
  end;
  WriteLn('after the first');
  try
    try
      WriteLn('work');
      Exit;
    finally
      Cleanup;
    end;
  except
    WriteLn('caught ', Exception.Message);
  end;
  WriteLn('after the second');
  try
    try
      raise 'first';
    except
      Exit;
    finally
      raise 'second';
    end;
  except
    WriteLn('caught ', Exception.Message);
  end;
  WriteLn('after the third');
  try
    try
      Exit;
    finally
      WriteLn('finally without a raise');
    end;
  except
    WriteLn('not reached');
  end;
  WriteLn('not reached either');
end.
