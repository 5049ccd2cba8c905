uses all;
var all: Integer;
begin
  WriteLn('ok')
end.
