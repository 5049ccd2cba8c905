// A filter outlives what the data set does around it: set before the data
// set opens, kept across Close and Open (the fields are made again), and
// across LoadFromFile.  Each filter of the table runs through every step on
// a delimited file and on a memory data set filled from it.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

function Ids(var D: TDataset): string;
var f: TField;
begin
  Result := '';
  D.First;
  while not D.getEOF do begin
    f := D.getFieldByName('ID');
    if Result <> '' then Result := Result + ' ';
    Result := Result + f.getAsString;
    D.Next;
  end;
  Result := '[' + Result + '] count ' + IntToStr(D.getRecordCount);
end;

procedure OnFile(const Filter: string);
var c: TCSVDataset; ds: TDataset;
begin
  c.Init(nil);
  c.setFileName('people.csv');
  c.setFirstlineIsSchema(True);
  c.setReadOnly(True);
  c.setFilter(Filter); c.setFiltered(True);
  c.Open;
  ds := c;
  WriteLn('  csv set before Open ', Ids(ds));
  c.setFiltered(False);
  WriteLn('  csv Filtered off    ', Ids(ds));
  c.setFiltered(True);
  WriteLn('  csv Filtered on     ', Ids(ds));
  c.Close; c.Open;
  WriteLn('  csv Close, Open     ', Ids(ds));
  c.Free;
end;

procedure InMemory(const Filter: string);
var m: TMemDataset; c: TCSVDataset; fd: TFieldDefs; f, g: TField; ds: TDataset;
begin
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('ID', ftInteger, 0);
  fd.Add('NAME', ftString, 10);
  m.setFilter(Filter); m.setFiltered(True);
  m.CreateTable; m.Open;
  c.Init(nil);
  c.setFileName('people.csv');
  c.setFirstlineIsSchema(True);
  c.setReadOnly(True);
  c.Open;
  while not c.getEOF do begin
    m.Append;
    f := m.getFieldByName('ID'); g := c.getFieldByName('ID'); f.setAsInteger(g.getAsInteger);
    f := m.getFieldByName('NAME'); g := c.getFieldByName('NAME'); f.setAsString(g.getAsString);
    m.Post;
    c.Next;
  end;
  c.Free;
  ds := m;
  WriteLn('  mem set before Open ', Ids(ds));
  m.setFiltered(False);
  WriteLn('  mem Filtered off    ', Ids(ds));
  m.setFiltered(True);
  WriteLn('  mem Filtered on     ', Ids(ds));
  m.SaveToFile('people.dat');
  m.LoadFromFile('people.dat');
  WriteLn('  mem LoadFromFile    ', Ids(ds));
  m.Close; m.Open;
  m.Append;
  f := m.getFieldByName('ID'); f.setAsInteger(9);
  f := m.getFieldByName('NAME'); f.setAsString('bob');
  m.Post;
  WriteLn('  mem Close, Open, 9  ', Ids(ds));
  m.Free;
end;

procedure Check(const Filter: string);
begin
  WriteLn(Filter);
  OnFile(Filter);
  InMemory(Filter);
end;

var m: TMemDataset; fd: TFieldDefs;
begin
  Check('ID > 3');
  Check('NAME = ''bob''');
  Check('ID <= 2 or NAME = ''eve''');
  Check('not (NAME = ''b*'')');
  // A filter naming no field of the data set fails the open, which leaves
  // the data set closed; without the filter it opens.
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('ID', ftInteger, 0);
  m.setFilter('NOSUCH = 1'); m.setFiltered(True);
  try m.Open; except Report; end;
  WriteLn('active ', m.getActive);
  m.setFiltered(False);
  m.Open;
  WriteLn('active ', m.getActive);
  m.Free;
end.
