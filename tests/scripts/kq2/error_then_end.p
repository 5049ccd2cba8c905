// An error that escapes the run ends the cycle: no chain request was made.
begin
  Chain.Store('s', 'abc');
  raise 'stop';
  Chain.Run('chain_hops_3');
end.
