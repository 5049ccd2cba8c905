{ The buffered file's reads fill raw memory: reading into the string
  variable itself would overwrite its reference; its characters (s[1],
  after SetLength) are the place for them. }
var
  bf: BFile;
  s: string;
  n: Word;
begin
  AssignBFile(bf, ExecFilename);
  ResetBFile(bf);
  ReadBFile(bf, s, 12, n);
  WriteLn(s);
end.
