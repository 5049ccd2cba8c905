program try_in_finally;
{ A try statement inside a finally or handler part that runs for an
  exception in flight (or an exit under way): what the statement raises
  and handles itself neither ends nor replaces what was in flight, the
  rest of the part runs, and what was in flight goes on at the part's
  end.  What escapes the statement replaces it. }

procedure HandledInside;
begin
  try
    raise 'disk full';
  finally
    try
      raise 'close failed';
    except
      WriteLn('  ignored: ', Exception.Message);
    end;
    WriteLn('  rest of the finally part');
  end;
  WriteLn('  not reached');
end;

procedure NothingRaisedInside;
begin
  try
    raise 'disk full';
  finally
    try
      WriteLn('  closing');
    except
      WriteLn('  not reached');
    end;
    WriteLn('  rest of the finally part');
  end;
  WriteLn('  not reached');
end;

procedure EscapesInside;
begin
  try
    raise 'disk full';
  finally
    try
      raise 'close failed';
    finally
      WriteLn('  inner finally');
    end;
    WriteLn('  not reached');
  end;
end;

procedure ExitUnderWay;
begin
  try
    Exit;
  finally
    try
      raise 'close failed';
    except
      WriteLn('  ignored: ', Exception.Message);
    end;
    WriteLn('  rest of the finally part');
  end;
  WriteLn('  not reached');
end;

procedure InHandler;
begin
  try
    raise 'first';
  except
    try
      raise 'second';
    except
      WriteLn('  inner handler: ', Exception.Message);
    end;
    WriteLn('  rest of the handler');
  end;
  WriteLn('  after the statement');
end;

procedure Deep(n: Integer);
begin
  if n = 0 then
    raise 'bottom';
  try
    Deep(n - 1);
  finally
    try
      if n mod 2 = 0 then
        raise 'cleanup ' + IntToStr(n);
    except
      WriteLn('  ignored: ', Exception.Message);
    end;
  end;
end;

{ The first time round the exception raised inside escapes; later rounds
  handle theirs: nothing of the first round comes back. }
procedure Rounds;
var
  i: Integer;
begin
  for i := 1 to 3 do
  begin
    try
      try
        raise 'round ' + IntToStr(i);
      finally
        try
          raise 'inner ' + IntToStr(i);
        except
          if i = 1 then
            raise 'escaped ' + IntToStr(i);
          WriteLn('  handled: ', Exception.Message);
        end;
      end;
    except
      WriteLn('  round ', i, ' ends with: ', Exception.Message);
    end;
  end;
end;

{ An exit from inside the statement ends the routine and drops what was
  in flight; the next call's statement finds nothing of it. }
procedure ExitInside(leave: Boolean);
begin
  try
    raise 'in flight';
  finally
    try
      if leave then
        Exit;
    except
      WriteLn('  not reached');
    end;
    WriteLn('  rest of the finally part');
  end;
end;

procedure ExitThenNot;
begin
  ExitInside(True);
  WriteLn('  first call returned');
  ExitInside(False);
end;

procedure Run(const name: string; p: procedure);
begin
  WriteLn(name);
  try
    p;
    WriteLn('  returned');
  except
    WriteLn('  error: ', Exception.Message);
  end;
end;

procedure DeepFour;
begin
  Deep(4);
end;

begin
  Run('handled inside', @HandledInside);
  Run('nothing raised inside', @NothingRaisedInside);
  Run('escapes inside', @EscapesInside);
  Run('exit under way', @ExitUnderWay);
  Run('in a handler', @InHandler);
  Run('recursion', @DeepFour);
  Run('rounds', @Rounds);
  Run('exit inside', @ExitThenNot);
end.
