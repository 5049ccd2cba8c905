var a: Int64;
begin
  a := zz + 1;
end.
