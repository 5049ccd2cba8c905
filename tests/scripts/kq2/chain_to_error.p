begin
  WriteLn('first');
  Chain.Run('chain_to_error_2');
end.
