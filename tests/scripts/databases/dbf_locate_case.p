// Locate gives the same answer whatever index is open or selected: a
// case-insensitive search finds every case of the value, one that heeds the
// case only the case given, with no index, with a key on the field (its
// keys hold the case as written) and with one on UPPER of the field (its
// keys hold none).  In every index format; numbers have no case.
uses databases;
var z: TZivazadDataset; sch: TStringList; f: TField; idx: TStrings;

procedure Probe(const Stage: string);
var ci, cip: TLocateOptions;
begin
  ci := [loCaseInsensitive]; cip := [loCaseInsensitive, loPartialKey];
  Write(Stage, ':');
  Write(' SMITH ', z.Locate('NAME', 'SMITH', ci), '@', z.getRecNo);
  Write(' jones ', z.Locate('NAME', 'jones', ci), '@', z.getRecNo);
  Write(' bro* ', z.Locate('NAME', 'bro', cip), '@', z.getRecNo);
  Write(' exact SMITH ', z.Locate('NAME', 'SMITH', []));
  Write(' exact smith ', z.Locate('NAME', 'smith', []));
  WriteLn(' qty ', z.Locate('QTY', 7, ci), '@', z.getRecNo);
end;

procedure Run(const Table, Ext, Tag: string; Kind: TXBASEDBFType);
begin
  WriteLn(Ext);
  z.Init(nil);
  sch.Init; sch.Add('NAME,C,10,0'); sch.Add('QTY,N,5,0');
  z.CreateDBF(Table + '.dbf', '', Kind, sch);
  sch.Free;
  z.setFilename(Table + '.dbf'); z.setExclusive(True); z.setActive(True);
  z.Append; f := z.getFieldByName('NAME'); f.setAsString('Jones'); f := z.getFieldByName('QTY'); f.setAsInteger(3); z.Post;
  z.Append; f := z.getFieldByName('NAME'); f.setAsString('smith'); f := z.getFieldByName('QTY'); f.setAsInteger(7); z.Post;
  z.Append; f := z.getFieldByName('NAME'); f.setAsString('BROWN'); f := z.getFieldByName('QTY'); f.setAsInteger(5); z.Post;
  Probe('  no index');
  z.IndexOn(Table + '.' + Ext, Tag, 'NAME', '', Duplicates, Ascending);
  idx := z.getIndexFiles; idx.Clear; idx.Add(Table + '.' + Ext);
  z.setIndexTag('');
  Probe('  open');
  if Tag = '' then z.setIndexTag(UpperCase(Table)) else z.setIndexTag(Tag);
  Probe('  selected');
  z.Free;

  z.Init(nil);
  z.setFilename(Table + '.dbf'); z.setExclusive(True); z.setActive(True);
  z.IndexOn(Table + 'u.' + Ext, Tag, 'UPPER(NAME)', '', Duplicates, Ascending);
  idx := z.getIndexFiles; idx.Clear; idx.Add(Table + 'u.' + Ext);
  if Tag = '' then z.setIndexTag(UpperCase(Table) + 'U') else z.setIndexTag(Tag);
  Probe('  upper');
  z.Free;
end;

begin
  Run('c3', 'ndx', '', DBase3);
  Run('c4', 'ntx', '', Clipper);
  Run('c5', 'mdx', 'T', DBase4);
  Run('c6', 'cdx', 'T', FoxPro);
end.
