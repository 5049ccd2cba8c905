{ ReadLnText ends a line at LF, at CR LF and at a lone CR (files from old
  Macs): each line comes back once, without its end, and a CR LF pair
  that the file buffer splits is still one line end.  EndOfText and
  SeekEOF see the end of the file right after the last line. }
procedure Show(const Name: String);
var
  t: TextFile;
  s: String;
  n: Integer;
begin
  AssignText(t, Name);
  Reset(t);
  n := 0;
  Write(Name, ':');
  while not EndOfText(t) do
  begin
    s := ReadLnText(t);
    if Length(s) > 20 then Write(' ', Copy(s, 1, 1), '*', Length(s))
    else Write(' [', s, ']');
    Inc(n);
    if n > 10 then Break;
  end;
  WriteLn(' (', n, ' lines)');
  CloseText(t);
end;

procedure SeekLoop(const Name: String);
var
  t: TextFile;
  n: Integer;
begin
  AssignText(t, Name);
  Reset(t);
  n := 0;
  while not SeekEOF(t) do
  begin
    ReadLnText(t);
    Inc(n);
    if n > 10 then Break;
  end;
  WriteLn(Name, ' with SeekEOF: ', n, ' lines');
  CloseText(t);
end;

begin
  Show('mac.txt');
  Show('mixed.txt');
  Show('split.txt');
  Show('split_cr.txt');
  Show('end_cr.txt');
  Show('end_crlf.txt');
  SeekLoop('split.txt');
  SeekLoop('end_crlf.txt');
end.
