// A script that leaves a failed open's I/O code unread, then chains: the
// next script starts with nothing pending, so its file routines work.
var t: TextFile;
begin
  AssignText(t, 'no_such_input.txt');
  Reset(t);
  WriteLn('one leaves its code unread');
  Chain.Run('chain_io_pending_2');
end.
