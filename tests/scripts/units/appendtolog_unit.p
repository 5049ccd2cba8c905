uses appendtolog;
begin
  WriteLn('ok')
end.
