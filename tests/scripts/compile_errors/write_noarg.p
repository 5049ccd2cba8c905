begin
  Write;
end.
