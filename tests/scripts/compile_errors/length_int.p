begin
  Length(5);
end.
