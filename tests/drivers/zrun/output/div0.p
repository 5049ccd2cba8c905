var a, z: Int64;
begin
  z := 0;
  a := 1 div z;
end.
