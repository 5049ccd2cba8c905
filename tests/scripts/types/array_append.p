var a: array of Int32;
begin
  a := a + 5;
  a := a + 6;
  WriteLn(Length(a), ' ', a[1]);
end.
