begin
  Chain.Store('s', 'abc');
  Chain.Run('nosuch');
  WriteLn('never');
end.
