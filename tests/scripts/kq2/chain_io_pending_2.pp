var t: TextFile;
begin
  WriteLn('two starts with ', BFileIOResult, ' ', LastOSError, ' ', IOResult);
  AssignText(t, 'written_by_two.txt');
  Rewrite(t);
  WriteLnText(t, 'saved by two');
  CloseText(t);
  Reset(t);
  WriteLn('two reads back: ', ReadLnText(t));
  CloseText(t);
  WriteLn('IOResult ', IOResult);
end.
