var a: array of Int32;
begin
  SetLength(a, 1.5);
  WriteLn(a);
end.
