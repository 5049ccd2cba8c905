begin
  while True do Break(0);
end.
