var a: Int64;
begin
  a := (1 + 2;
end.
