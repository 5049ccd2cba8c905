program empty_navigation;
{ On an empty data set both ends stay reached whatever moves are asked
  for, so a "while not EOF" loop runs no round; with records, a move at
  an end stays there. }
uses databases;
var
  m: TMemDataset;
  fd: TFieldDefs;
  n: LongInt;
  f: TField;

procedure Show(const what: string);
begin
  WriteLn(what, ': bof=', m.getBOF, ' eof=', m.getEOF);
end;

begin
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('ID', ftInteger, 0);
  m.CreateTable;
  m.Open;
  m.First;
  Show('First');
  m.Prior;
  Show('Prior');
  n := 0;
  while not m.getEOF do
  begin
    n := n + 1;
    m.Next;
  end;
  WriteLn('rounds ', n);
  m.Next;
  Show('Next');
  WriteLn('MoveBy ', m.MoveBy(5), ' ', m.MoveBy(-5));
  Show('MoveBy');
  m.Append;
  f := m.getFields(0);
  f.setAsInteger(1);
  m.Post;
  m.Append;
  f.setAsInteger(2);
  m.Post;
  m.Last;
  m.Next;
  Show('Last, Next');
  m.Prior;
  WriteLn(f.getAsInteger);
  m.First;
  m.Prior;
  Show('First, Prior');
  n := 0;
  while not m.getEOF do
  begin
    n := n + f.getAsInteger;
    m.Next;
  end;
  WriteLn('sum ', n);
  m.Free;
end.
