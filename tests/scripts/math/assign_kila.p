uses math;
begin
  Kila := 1000;
end.
