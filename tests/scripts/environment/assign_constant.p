uses environment;
begin
  AnyFile := 1;
end.
