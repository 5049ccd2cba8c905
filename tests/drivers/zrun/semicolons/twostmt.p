var a, b: Int32;
begin
  a := 1;
  b := 2
  a := 3;
end.
