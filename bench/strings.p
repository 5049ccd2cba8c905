program strings;
{ String building: appends the numbers 1 to 300,000, each followed by a
  comma, then counts the '7' characters one by one. }
var
  s: string;
  i, sevens: Integer;
begin
  s := '';
  for i := 1 to 300000 do
    s := s + IntToStr(i) + ',';
  sevens := 0;
  for i := 1 to Length(s) do
    if s[i] = '7' then
      sevens := sevens + 1;
  WriteLn(IntToStr(Length(s)) + ' ' + IntToStr(sevens));
end.
