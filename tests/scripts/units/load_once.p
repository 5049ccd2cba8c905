uses strings, nosuch, strings, nosuch;
begin
  WriteLn('ok')
end.
