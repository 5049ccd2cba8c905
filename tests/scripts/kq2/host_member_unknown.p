begin
  Chain.Nope('x');
end.
