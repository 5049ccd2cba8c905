// An NTX index whose pages hold two keys (a 200-byte key): keys appended
// while the index is open split pages down to interior pages of no key of
// their own; the walk in both directions and every search still find every
// record, also after the table is opened again.
uses databases;
var z: TZivazadDataset; sch: TStringList; g: TField; idx: TStrings; i, c, miss: longint; s, prev: string;
function K(i: longint): string;
begin
  Result := StringOfChar('k', 194) + Format('%.6d', [(i * 7919) mod 97]);
end;
procedure Walk(const Title: string);
begin
  z.First; c := 0; s := ''; prev := '';
  while not z.getEOF do begin
    g := z.getFieldByName('NAME');
    if g.getAsString < prev then s := s + ' out of order';
    prev := g.getAsString; Inc(c); z.Next;
  end;
  z.Last; i := 0;
  while not z.getBOF do begin Inc(i); z.Prior; end;
  miss := 0;
  for i := 1 to 60 do if not z.Find(K(i), True, False) then Inc(miss);
  WriteLn(Title, ': forward ', c, ', back ', i, ', missed ', miss, s);
end;
procedure OpenIndex;
begin
  idx := z.getIndexFiles; idx.Clear; idx.Add('nb.ntx'); z.setIndexTag('NB');
end;
begin
  z.Init(nil); sch.Init; sch.Add('NAME,C,200,0');
  z.CreateDBF('nb.dbf', '', Clipper, sch); sch.Free;
  z.setFilename('nb.dbf'); z.setExclusive(True); z.setActive(True);
  for i := 1 to 5 do begin z.Append; g := z.getFieldByName('NAME'); g.setAsString(K(i)); z.Post; end;
  z.IndexOn('nb.ntx', '', 'NAME', '', Duplicates, Ascending);
  OpenIndex;
  for i := 6 to 60 do begin z.Append; g := z.getFieldByName('NAME'); g.setAsString(K(i)); z.Post; end;
  Walk('60 records');
  z.Close; z.setActive(True); OpenIndex;
  Walk('opened again');
  z.Free;
end.
