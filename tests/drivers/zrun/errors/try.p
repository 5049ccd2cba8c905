var a: Int64;
begin
  try a := 1; end;
end.
