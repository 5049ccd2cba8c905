// A table made with a password could never be opened by a script (the
// class takes no password when it opens a table): CreateDBF, SaveStructureTo
// and SortTo refuse one and write nothing; with an empty password each
// makes a table that opens.
uses databases, environment;

var z, o: TZivazadDataset; sch: TStringList; f: TField;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Opens(const Name: string);
begin
  o.Init(nil);
  o.setFilename(Name);
  o.setActive(True);
  WriteLn('  ', Name, ' opens, ', o.getRecordCount, ' records');
  o.Free;
end;

begin
  z.Init(nil);
  sch.Init; sch.Add('NAME,C,10,0');
  WriteLn('CreateDBF with a password:');
  try z.CreateDBF('p.dbf', 'secret', DBase3, sch); except Report; end;
  WriteLn('  p.dbf exists: ', FileExists('p.dbf'));
  WriteLn('CreateDBF without: ', z.CreateDBF('t.dbf', '', DBase3, sch));
  sch.Free;
  z.setFilename('t.dbf'); z.setActive(True);
  z.Append; f := z.getFieldByName('NAME'); f.setAsString('beta'); z.Post;
  z.Append; f := z.getFieldByName('NAME'); f.setAsString('alpha'); z.Post;

  WriteLn('SaveStructureTo with a password:');
  try z.SaveStructureTo('s.dbf', 'secret'); except Report; end;
  WriteLn('  s.dbf exists: ', FileExists('s.dbf'));
  WriteLn('SortTo with a password:');
  try z.SortTo('o.dbf', 'secret', 'NAME', SortUp); except Report; end;
  WriteLn('  o.dbf exists: ', FileExists('o.dbf'));

  z.SaveStructureTo('s.dbf', '');
  z.SortTo('o.dbf', '', 'NAME', SortUp);
  z.Free;
  WriteLn('Without a password:');
  Opens('s.dbf');
  Opens('o.dbf');
end.
