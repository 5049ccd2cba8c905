program call_unwind;
{ Exceptions and exits leaving routines through several frames: every
  finally part runs once, innermost first, each frame's strings are released,
  and a handler in the middle takes the exception and the calls go on. }
var
  log: string;
  released: Integer;

procedure Note(const s: string);
begin
  log := log + s + ' ';
end;

function Level(n, failAt: Integer): Integer;
var
  s: string;
begin
  s := 'L' + IntToStr(n);
  try
    if n = failAt then
      raise 'fail at ' + IntToStr(n);
    if n = 0 then
      Result := 0
    else
      Result := Level(n - 1, failAt) + 1;
  finally
    Note(s);
  end;
end;

function Catcher(n, failAt: Integer): Integer;
begin
  try
    Result := Level(n, failAt);
  except
    Note('caught(' + Exception.Message + ')');
    Result := -1;
  end;
end;

function Rethrow(n: Integer): Integer;
begin
  try
    Result := Level(n, 0);
  except
    Note('again');
    raise 'again ' + Exception.Message;
  end;
end;

function ExitEarly(n: Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 1 to 10 do
  begin
    try
      Result := Result + i;
      if i = n then
        Exit;
    finally
      Result := Result * 2;
    end;
  end;
end;

function BreakOut(n: Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 1 to 10 do
    try
      if i > n then
        Break;
      Result := Result + 1;
    finally
      Inc(released);
    end;
end;

function Deep(n: Integer): Integer;
begin
  if n = 0 then
    raise 'bottom';
  Result := Deep(n - 1);
end;

var
  i, total, caught: Integer;
begin
  log := '';
  WriteLn('plain ', Catcher(4, -1), ': ', log);
  log := '';
  WriteLn('middle ', Catcher(4, 2), ': ', log);
  log := '';
  try
    Rethrow(2);
  except
    WriteLn('outer ', Exception.Message, ': ', log);
  end;
  WriteLn('exit ', ExitEarly(3), ' ', ExitEarly(20));
  released := 0;
  WriteLn('break ', BreakOut(4), ' finally ran ', released);
  { Many raises through many frames: the stores stay level. }
  caught := 0;
  total := 0;
  for i := 1 to 3000 do
  begin
    try
      total := total + Deep(i mod 50);
    except
      Inc(caught);
    end;
    log := '';
    total := total + Catcher(6, i mod 8);
  end;
  WriteLn('caught ', caught, ' total ', total);
  log := '';
  WriteLn('after ', Catcher(3, -1), ': ', log);
end.
