var n: Int32;
begin
  n := 1;
  while True do Break(n);
end.
