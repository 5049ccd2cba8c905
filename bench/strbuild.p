program strbuild;
{ String building: 400,000 lines made with Format and IntToStr, taken apart
  with Pos and Copy; their values are appended to one string, whose length,
  a checksum and its ends are printed. }
uses strings;

var
  s, line, key, value: string;
  i, p, total: Integer;
begin
  s := '';
  total := 0;
  for i := 1 to 400000 do
  begin
    line := Format('%d=%4d;%s', [i, i * 37 mod 1000, IntToStr(i * 7)]);
    p := Pos('=', line);
    key := Copy(line, 1, p - 1);
    value := Copy(line, p + 1, Length(line) - p);
    total := total + Length(key) + Pos('7', value);
    s := s + Copy(value, 1, Pos(';', value) - 1) + ',';
  end;
  WriteLn(IntToStr(Length(s)) + ' ' + IntToStr(total) + ' ' + Copy(s, 1, 20) + ' ' + Copy(s, Length(s) - 19, 20));
end.
