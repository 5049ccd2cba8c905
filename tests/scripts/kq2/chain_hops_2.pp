procedure Next;
begin
  Chain.Run('chain_hops_3');
  WriteLn('never');
end;
begin
  WriteLn('two ', ExecFilename, ' ', Chain.ReadLongint('first'), ' ', Chain.VarExists('gone'));
  Chain.Release('gone');
  Chain.Store('second', 'from two');
  Next;
  WriteLn('never');
end.
