// The data set reopens its index files whenever its IndexFiles list changes,
// whatever OnChange handler the script gives the list: the list reads back
// the script's own handler (nil at first), the handler is called too, and
// records appended after the index is opened through the list are in it,
// so the indexed walk and Find see all of them after the table is opened
// again.  With no handler, with one, and with one set and cleared again.
uses databases, strings;
var z: TZivazadDataset; sch: TStringList; g: TField; idx: TStringList;
    changes: Integer;

procedure Logged(Sender: TObject);
begin
  if Sender <> nil then changes := changes + 1;
end;

procedure AddRec(const N: string);
begin
  z.Append; g := z.getFieldByName('NAME'); g.setAsString(N); z.Post;
end;

procedure Walk(const Title: string);
begin
  z.First; Write(Title, ':');
  while not z.getEOF do begin g := z.getFieldByName('NAME'); Write(' ', g.getAsString); z.Next; end;
  WriteLn;
end;

procedure OpenIndex(const Name: string);
begin
  idx.Clear; idx.Add(Name + '.ntx'); z.setIndexTag(UpperCase(Name));
end;

procedure Run(const Name: string; Mode: Integer);
begin
  WriteLn('-- ', Name);
  changes := 0;
  z.Init(nil); sch.Init; sch.Add('NAME,C,20,0');
  z.CreateDBF(Name + '.dbf', '', Clipper, sch); sch.Free;
  z.setFilename(Name + '.dbf'); z.setExclusive(True); z.setActive(True);
  AddRec('delta'); AddRec('alpha');
  z.IndexOn(Name + '.ntx', '', 'NAME', '', Duplicates, Ascending);
  idx := TStringList(z.getIndexFiles);
  WriteLn('OnChange nil at first: ', idx.getOnChange = nil);
  if Mode >= 1 then idx.setOnChange(@Logged);
  WriteLn('OnChange is the script''s: ', idx.getOnChange = @Logged);
  if Mode = 2 then idx.setOnChange(nil);
  WriteLn('OnChange nil: ', idx.getOnChange = nil);
  OpenIndex(Name);
  WriteLn('handler calls: ', changes);
  AddRec('charlie'); AddRec('bravo');
  Walk('order');
  z.Close;
  z.setActive(True);
  OpenIndex(Name);
  Walk('reopened order');
  WriteLn('Find bravo: ', z.Find('bravo', True, False));
  z.Free;
end;

begin
  Run('none', 0);
  Run('script', 1);
  Run('cleared', 2);
end.
