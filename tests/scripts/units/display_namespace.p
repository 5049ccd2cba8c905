uses crt;
var display: Integer;
begin
  WriteLn('ok')
end.
