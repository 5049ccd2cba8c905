program uses_missing_comma;
uses strings math;
begin
  WriteLn(Trim(' a '));
end.
