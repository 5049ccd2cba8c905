var x: Int32;
begin
  x := 1;
  Succ(x, );
end.
