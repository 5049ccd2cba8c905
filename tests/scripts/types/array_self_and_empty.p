var a, b: array of Int32;
begin
  a := a + 1;
  a := a + 2;
  a := a;
  WriteLn(Length(a), ' ', a[0], ' ', a[1]);
  b := a + 3;
  WriteLn(Length(a), ' ', Length(b));
  SetLength(a, 0);
  b := a + 9;
  WriteLn(Length(a), ' ', Length(b), ' ', b[0]);
end.
