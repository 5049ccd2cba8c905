uses math;
begin
  Pi := 3;
end.
