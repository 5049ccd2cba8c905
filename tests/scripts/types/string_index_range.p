var s: AnsiString;
begin
  s := 'abc';
  WriteLn(s[4]);
end.
