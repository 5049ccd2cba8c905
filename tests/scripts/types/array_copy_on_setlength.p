var a, b: array of Int32;
begin
  SetLength(a, 2);
  b := a;
  SetLength(b, 3);
  WriteLn(Length(a), ' ', Length(b));
end.
