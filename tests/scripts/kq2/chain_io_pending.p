// A script that leaves a failed open's I/O code unread (and the codes of a
// failed buffered open and a failed change of folder), then chains: the
// next script starts with none of them, so its file routines work.
var t: TextFile; b: BFile;
begin
  AssignText(t, 'no_such_input.txt');
  Reset(t);
  AssignBFile(b, 'no_such_file.bin');
  ResetBFile(b);
  WriteLn('one leaves its codes: ', BFileIOResult, ' ', SetCurrentDir('/no/such/dir'), ' ', LastOSError <> 0);
  Chain.Run('chain_io_pending_2');
end.
