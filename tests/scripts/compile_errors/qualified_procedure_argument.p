uses strings;
begin
  WriteLn(strings.WriteLn);
end.
