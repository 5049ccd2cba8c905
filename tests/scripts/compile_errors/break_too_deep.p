begin
  while True do Break(2);
end.
