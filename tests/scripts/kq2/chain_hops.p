// Three scripts in one process: chain_hops.p, chain_hops_2.pp, chain_hops_3.pas.
var n: Integer;
begin
  n := 1;
  Chain.Store('first', n);
  Chain.Store('gone', 'x');
  WriteLn('one ', ExecFilename);
  try
    Chain.Run('chain_hops_2');
    WriteLn('never');
  finally
    WriteLn('never either');
  end;
end.
