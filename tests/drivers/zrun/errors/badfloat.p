var x: Double;
begin
  x := 1.0E-;
end.
