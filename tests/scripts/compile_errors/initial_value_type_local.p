{ The same for a routine's local variable: at the value, not at "var". }
procedure Show;
var
  n: Integer = 3;
  s: string = 5;
begin
  WriteLn(n, s);
end;

begin
  Show;
end.
