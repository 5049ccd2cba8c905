// A memo written during an edit and then cancelled: the record keeps the
// memo it had, whichever way the memo was written (SetBlob, a blob stream,
// the field's text), in dBase IV and FoxPro memo files. Posted memos
// replace the old ones, several writes in one edit keep the last, and a
// deleted edit keeps the stored memo too. Repeated edits of a dBase IV memo
// reuse the freed blocks, and a dBase III memo rewritten at its size stays
// in its blocks (the .check looks at the file sizes).
uses databases;

var z: TZivazadDataset; f, g: TField;

procedure Show(const Title: string);
var s: string;
begin
  s := g.getAsString;
  if Length(s) > 20 then s := Copy(s, 1, 3) + '...';
  WriteLn('  ', Title, ': ', s, ' (', z.GetBlobSize(g), ')');
end;

procedure Run(const Name: string; Kind: TXBASEDBFType);
var sch: TStringList; s: string; st: TStream; i: longint;
begin
  WriteLn(Name, ':');
  z.Init(nil);
  sch.Init; sch.Add('ID,N,3,0'); sch.Add('NOTE,M,10,0');
  z.CreateDBF(Name + '.dbf', '', Kind, sch); sch.Free;
  z.setFilename(Name + '.dbf'); z.setActive(True);
  g := z.getFieldByName('NOTE');
  z.Append; z.SetFieldValues('1'); g.setAsString('original'); z.Post;
  z.Append; z.SetFieldValues('2'); g.setAsString('second'); z.Post;
  z.First;

  z.Edit; s := 'by SetBlob'; z.SetBlob(g, s, Length(s)); z.Cancel;
  Show('SetBlob, cancelled');
  z.Edit; st := z.CreateBlobStream(g, bmWrite); s := 'by stream'; st.Write(s[1], Length(s)); st.Free; z.Cancel;
  Show('stream, cancelled');
  z.Edit; g.setAsString('by text'); z.Cancel;
  Show('text, cancelled');
  z.Edit; s := ''; z.SetBlob(g, s, 0); z.Cancel;
  Show('emptied, cancelled');
  z.Edit; g.setAsString(StringOfChar('x', 700)); g.setAsString('twice'); z.Post;
  Show('written twice, posted');
  z.Edit; g.setAsString('deleted in edit'); z.Delete;
  f := z.getFieldByName('ID');
  WriteLn('  now on ', f.getAsString);
  Show('record 2');
  for i := 1 to 20 do begin z.Edit; g.setAsString(StringOfChar(Chr(64 + i), 600)); z.Post; end;
  Show('after 20 posts');
  z.Append; z.SetFieldValues('3'); g.setAsString('inserted'); z.Cancel;
  z.Close;
  z.setActive(True);
  g := z.getFieldByName('NOTE');
  z.Last;
  WriteLn('  reopened, ', z.getRecordCount, ' records, last memo ', Length(g.getAsString), ' bytes');
  z.Free;
end;

procedure Rewrites(const Name: string; Kind: TXBASEDBFType);
var sch: TStringList; i: longint;
begin
  WriteLn(Name, ':');
  z.Init(nil);
  sch.Init; sch.Add('ID,N,3,0'); sch.Add('NOTE,M,10,0');
  z.CreateDBF(Name + '.dbf', '', Kind, sch); sch.Free;
  z.setFilename(Name + '.dbf'); z.setActive(True);
  g := z.getFieldByName('NOTE');
  z.Append; z.SetFieldValues('1'); g.setAsString('original'); z.Post;
  for i := 1 to 20 do begin z.Edit; g.setAsString(StringOfChar(Chr(64 + i), 600)); z.Post; end;
  Show('after 20 posts');
  z.Free;
end;

begin
  Rewrites('db3', DBase3);
  Run('db4', DBase4);
  Run('fox', FoxPro);
end.
