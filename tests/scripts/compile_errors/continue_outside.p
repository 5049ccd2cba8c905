begin
  Continue;
end.
