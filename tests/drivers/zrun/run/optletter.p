var a: Int64;
begin
  a := 7;
end.
