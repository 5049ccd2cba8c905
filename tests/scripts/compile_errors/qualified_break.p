begin
  chains.Break;
end.
