{ The usual loop over a text file, while not SeekEOF(t): it reads every
  line and stops where only blanks and line ends are left; SeekEOF itself
  is -1 at the end (every bit set, a Boolean True either way it is tested)
  and 0 before. }
var
  t: TextFile;
  n: Integer;
begin
  AssignText(t, 'lines.txt');
  Reset(t);
  n := 0;
  while not SeekEOF(t) do
  begin
    WriteLn('[', ReadLnText(t), ']');
    Inc(n);
    if n > 10 then Break;
  end;
  WriteLn(n, ' lines; at the end: ', SeekEOF(t), ' ', EndOfText(t));
  if SeekEOF(t) then WriteLn('if SeekEOF: True');
  CloseText(t);

  AssignText(t, 'empty.txt');
  Reset(t);
  n := 0;
  while not SeekEOF(t) do Inc(n);
  WriteLn('empty file: ', n, ' passes');
  CloseText(t);
end.
