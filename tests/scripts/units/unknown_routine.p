uses nosuch;
begin
  NoSuchRoutine;
end.
