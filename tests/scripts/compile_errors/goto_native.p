begin
  goto @Assigned;
end.
