// Run-away recursion is an exception like any other: caught, reported
// with its class and message, and the script goes on; so does a second
// one.
var
  n: Int32;

procedure Down(Depth: Int32);
var
  s: string;
begin
  s := 'frame';
  n := Depth;
  Down(Depth + 1);
end;

procedure Ping; forward;
procedure Pong;
begin
  Inc(n);
  Ping;
end;
procedure Ping;
begin
  Pong;
end;

begin
  try
    Down(1);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at depth ', n, ', line ', Exception.Line);
  end;
  n := 0;
  try
    Ping;
  except
    WriteLn(Exception.ClassName, ' after ', n, ' rounds');
  end;
  WriteLn('goes on');
end.
