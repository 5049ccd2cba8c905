{ An exception raised in a finally part that an Exit, Break or Continue is
  running replaces that jump: once a handler has taken it, the run goes on
  after the handler.  Raised there directly or by a routine the finally
  part calls. }
var
  i, total: Integer;

procedure Fail(const What: string);
begin
  raise What;
end;

function Parse(const s: string): Integer;
begin
  Result := -1;
  try
    if s = '' then Exit;
    Result := Length(s);
  finally
    if Result < 0 then raise 'empty field';
  end;
end;

procedure ExitThroughCall;
begin
  try
    Exit;
  finally
    Fail('from a call in finally');
  end;
end;

procedure ExitKept;
begin
  try
    Exit;
  finally
    try
      Fail('taken inside finally');
    except
      WriteLn('  inner: ', Exception.Message);
    end;
  end;
  WriteLn('  not reached: the Exit goes on');
end;

begin
  total := 0;
  try
    total := total + Parse('abcde');
    total := total + Parse('');
  except
    WriteLn('Exit: ', Exception.Message);
  end;
  WriteLn('total=', total);

  for i := 1 to 3 do
  begin
    try
      try
        Break;
      finally
        raise 'from finally';
      end;
    except
      WriteLn('Break: ', Exception.Message, ' i=', i);
    end;
  end;

  for i := 1 to 2 do
  begin
    try
      try
        Continue;
      finally
        Fail('from a call');
      end;
    except
      WriteLn('Continue: ', Exception.Message, ' i=', i);
    end;
    WriteLn('  after the handler i=', i);
  end;

  try
    ExitThroughCall;
  except
    WriteLn('Exit: ', Exception.Message);
  end;
  ExitKept;
  WriteLn('end');
end.
