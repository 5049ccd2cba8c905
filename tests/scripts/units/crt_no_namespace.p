uses crt;
var crt: Integer;
begin
  crt := 2;
  WriteLn(crt)
end.
