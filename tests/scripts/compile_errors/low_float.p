begin
  Low(1.5);
end.
