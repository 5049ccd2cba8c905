// An index on a memo field whose texts are longer than any key (40,000
// bytes) is refused with an error, in every index format that sorts the
// keys: the key's length stays past the formats' limits instead of wrapping
// to a small or negative one; the memo keeps its text.
uses databases;
var z: TZivazadDataset; sch: TStringList; g: TField; i: longint;
procedure TryIndex(const Index, Tag: string);
begin
  try
    z.IndexOn(Index, Tag, 'NOTE', '', Duplicates, Ascending);
    WriteLn(Index, ': indexed');
  except
    WriteLn(Index, ': ', Exception.ClassName, ': ', Exception.Message);
  end;
end;
begin
  z.Init(nil);
  sch.Init; sch.Add('NOTE,M,10,0');
  z.CreateDBF('m4.dbf', '', DBase4, sch); sch.Free;
  z.setFilename('m4.dbf'); z.setActive(True);
  for i := 1 to 2 do begin
    z.Append; g := z.getFieldByName('NOTE'); g.setAsString(StringOfChar('m', 40000 + i)); z.Post;
  end;
  TryIndex('m4.ndx', '');
  TryIndex('m4.mdx', 'TAGN');
  z.First;
  g := z.getFieldByName('NOTE');
  WriteLn(Length(g.getAsString));
  z.Free;
end.
