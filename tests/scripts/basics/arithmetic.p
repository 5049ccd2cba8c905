var
  i, j: Int32;
  big: Int64;
  d: Double;
  b: Boolean;
  c: AnsiChar;
  s: AnsiString;
begin
  i := 7;
  j := 3;
  WriteLn(i + j, ' ', i - j, ' ', i * j, ' ', i div j, ' ', i mod j);
  WriteLn(-i div j, ' ', -i mod j);
  big := 5000000000;
  WriteLn(big * 2);
  d := 1 / 4;
  WriteLn(d);
  WriteLn(i / 2);
  b := i > j;
  WriteLn(b, ' ', not b, ' ', (i = 7) and (j = 3));
  c := 'q';
  WriteLn(c);
  s := 'abc';
  WriteLn(s + 'def', ' ', Length(s));
end.
