// Filters on 64-bit integer fields compare whole numbers exactly: values
// beyond a Double's 53 bits stay apart, while a literal with a fraction or
// an exponent (or beyond 64 bits) still compares as a Double does.
uses databases;

var m: TMemDataset; fd: TFieldDefs; id, big, twin: TField;

procedure Add(i: longint; b, t: Int64);
begin
  m.Append; id.setAsInteger(i); big.setAsLargeint(b); twin.setAsLargeint(t); m.Post;
end;

procedure Check(const Filter: string);
var s: string;
begin
  m.setFilter(Filter);
  s := '';
  m.First;
  while not m.getEOF do begin
    if s <> '' then s := s + ' ';
    s := s + id.getAsString;
    m.Next;
  end;
  WriteLn(Filter, ': [', s, '] count ', m.getRecordCount);
end;

begin
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('ID', ftInteger, 0);
  fd.Add('BIG', ftLargeint, 0);
  fd.Add('TWIN', ftLargeint, 0);
  m.CreateTable; m.Open;
  id := m.getFieldByName('ID'); big := m.getFieldByName('BIG'); twin := m.getFieldByName('TWIN');
  Add(1, 9007199254740993, 9007199254740992);
  Add(2, 9007199254740992, 9007199254740992);
  Add(3, -9223372036854775807 - 1, -9223372036854775807);
  Add(4, 9223372036854775807, 9223372036854775806);
  Add(5, -9007199254740993, -9007199254740993);
  m.setFilter('ID > 0'); m.setFiltered(True);
  Check('BIG = 9007199254740993');
  Check('BIG <> 9007199254740992');
  Check('BIG > 9007199254740992');
  Check('9007199254740993 > BIG');
  Check('BIG < -9223372036854775807');
  Check('BIG >= 9223372036854775807');
  Check('BIG = -9007199254740992');
  Check('BIG = TWIN');
  Check('BIG > TWIN');
  Check('BIG = +9007199254740993');
  Check('BIG = 9007199254740993.0');
  Check('BIG = 9.007199254740993e15');
  Check('BIG = 9223372036854775808');
  Check('ID > 2.5');
  Check('ID = 3 and BIG < 0');
  m.Free;
end.
