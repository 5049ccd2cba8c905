uses nosuch;
begin
  WriteLn('ok')
end.
