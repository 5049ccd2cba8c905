begin
  Default(5);
end.
