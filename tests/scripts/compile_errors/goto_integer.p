var i: Int32;
begin
  i := 0;
  goto i;
end.
