// Memory and buffered data sets built from field definitions: append,
// walk, search, filter, bookmarks, RecNo, SetFieldValues, files and export.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message, ' (', Ord(Exception.ExceptionType), ')');
end;

procedure Dump(var D: TDataset);
var f, g: TField;
begin
  D.First;
  while not D.getEOF do begin
    f := D.getFields(0); g := D.getFields(1);
    WriteLn('  ', f.getAsString, ' ', g.getAsString);
    D.Next;
  end;
end;

var
  m, m2: TMemDataset; bd, bd2: TBufDataset; fd: TFieldDefs; f, g: TField; i: longint;
  sl: TStringList; b: TBookmark; ds: TDataset;
begin
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('ID', ftInteger, 0, False);
  fd.Add('NAME', ftString, 10);
  m.CreateTable;
  m.Open;
  WriteLn('empty: ', m.IsEmpty);
  for i := 1 to 5 do begin
    m.Append;
    f := m.getFieldByName('ID'); f.setAsInteger(i);
    f := m.getFields(1); f.setAsString('n' + IntToStr(i));
    m.Post;
  end;
  ds := m;
  Dump(ds);
  WriteLn('count ', m.getRecordCount, ' fields ', m.getFieldCount, ' empty ', m.IsEmpty);
  m.setRecNo(3); WriteLn('RecNo 3: ', m.getRecNo);
  m.setRecNo(0); WriteLn('RecNo 0: ', m.getRecNo);
  m.setRecNo(99); WriteLn('RecNo 99: ', m.getRecNo, ' ', m.getEOF);

  f := m.getFieldByName('nosuch');
  WriteLn('nil: ', f = nil);
  try f.Clear; except Report; end;
  WriteLn('FindField: ', m.FindField('nosuch') = nil);
  try f := m.getFields(5); except Report; end;

  m.First; m.Edit;
  m.SetFieldValues('7,"a,b"');
  m.Post;
  f := m.getFields(0); g := m.getFields(1);
  WriteLn('SetFieldValues: ', f.getAsString, '|', g.getAsString);
  m.Edit;
  try m.SetFieldValues('8,x,y'); except Report; end;
  m.Cancel;

  sl.Init; m.GetFieldNames(sl); Write(sl.getText); sl.Free;

  b := m.GetBookmark; m.Last;
  WriteLn('compare: ', m.CompareBookmarks(b, nil), ' valid ', m.BookmarkValid(b));
  m.FreeBookmark(b);
  WriteLn('freed: ', m.BookmarkValid(b), ' ', m.CompareBookmarks(b, nil));

  WriteLn('Locate: ', m.Locate('NAME', 'N4', [loCaseInsensitive]), ' ', m.getRecNo);
  WriteLn('Locate: ', m.Locate('NAME', 'zz', []), ' ', m.getRecNo);
  WriteLn('Lookup: ', m.Lookup('ID', 2, 'NAME'));
  m.setFilter('ID > 3'); m.setFiltered(True);
  WriteLn('filtered: ', m.getRecordCount);
  m.setFiltered(False);

  m.SaveToFile('m.dat');
  m2.Init(nil); m2.LoadFromFile('m.dat'); m2.Open;
  WriteLn('reloaded:'); ds := m2; Dump(ds);
  m2.Free;

  m.setRecNo(2);
  DatasetToXML(m, 'm.xml');
  WriteLn('after XML: ', m.getRecNo);
  DatasetToXLS(m, 'm.xls');
  WriteLn('after XLS: ', m.getEOF);

  f := m.getFieldByName('ID');
  try f.Free; except Report; end;
  fd := m.getFieldDefs;
  try fd.Free; except Report; end;
  m.Free;
  try m.Close; except Report; end;
  try m.Free; except Report; end;

  bd.Init(nil);
  fd := bd.getFieldDefs;
  fd.Add('K', ftInteger, 0);
  fd.Add('V', ftString, 5, True);
  bd.CreateDataset;
  bd.Open;
  bd.Append; bd.SetFieldValues('1,one'); bd.Post;
  bd.Append; bd.SetFieldValues('2,two'); bd.Post;
  bd.SaveToFile('b.dat');
  bd2.Init(nil); bd2.LoadFromFile('b.dat'); bd2.Open;
  WriteLn('buffered:'); ds := bd2; Dump(ds);
  bd2.Free; bd.Free;

  { The names of a data set that a list owns, read into that list: the
    list's clearing frees the data set, after its names were read. }
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('A', ftInteger, 0);
  fd.Add('B', ftInteger, 0);
  m.CreateTable;
  m.Open;
  sl.Init;
  sl.setOwnsObjects(True);
  sl.AddObject('table', m);
  m.GetFieldNames(sl);
  WriteLn('names of an owned data set: ', sl.getCount, ' ', sl.getStrings(0), ' ', sl.getStrings(1));
  sl.Free;
end.
