begin
  ToStr;
end.
