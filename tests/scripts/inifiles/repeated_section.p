program repeated_section;
{ A section whose header is repeated further down the file is one
  section: every key of every part reads, ReadSection and
  ReadSectionValues list them all, ReadSections names it once, a write
  changes the line a read finds, and DeleteKey and EraseSection leave
  nothing of it behind to read. }
uses strings, inifiles;

var
  I, J: TIniFile;
  L: TStringList;

procedure Show(const Title: string);
var k: Integer;
begin
  Write(Title, ':');
  for k := 0 to L.getCount - 1 do Write(' [', L.getStrings(k), ']');
  WriteLn;
end;

procedure ShowFile;
begin
  L.LoadFromFile('twice.ini');
  Show('  file');
end;

begin
  L.Init;
  I.Init('twice.ini');
  WriteLn('reads');
  WriteLn('  one=', I.ReadString('A', 'one', '-'), ' two=', I.ReadString('A', 'two', '-'),
    ' dup=', I.ReadString('a', 'dup', '-'), ' b=', I.ReadInteger('B', 'b', 0));
  I.ReadSection('A', L); Show('  ReadSection');
  I.ReadSectionValues('A', L); Show('  ReadSectionValues');
  I.ReadSectionRaw('A', L); Show('  ReadSectionRaw');
  I.ReadSections(L); Show('  ReadSections');

  WriteLn('writes');
  { a key of the second part: its own line changes }
  I.WriteString('A', 'two', '22');
  { a new key goes into the first part }
  I.WriteInteger('A', 'three', 3);
  { a key in both parts: the line that reads changes }
  I.WriteString('A', 'dup', 'changed');
  WriteLn('  two=', I.ReadString('A', 'two', '-'), ' three=', I.ReadInteger('A', 'three', 0),
    ' dup=', I.ReadString('A', 'dup', '-'));
  WriteLn('  IncrementInteger two: ', I.IncrementInteger('A', 'two'));
  ShowFile;

  WriteLn('a second reader of the file');
  J.Init('twice.ini');
  WriteLn('  two=', J.ReadString('A', 'two', '-'), ' three=', J.ReadString('A', 'three', '-'),
    ' dup=', J.ReadString('A', 'dup', '-'));
  J.Free;

  WriteLn('DeleteKey');
  I.DeleteKey('A', 'dup');
  WriteLn('  dup=', I.ReadString('A', 'dup', '-'));
  I.DeleteKey('A', 'two');
  WriteLn('  two=', I.ReadString('A', 'two', '-'));
  ShowFile;

  WriteLn('EraseSection');
  I.EraseSection('A');
  WriteLn('  one=', I.ReadString('A', 'one', '-'), ' two=', I.ReadString('A', 'two', '-'),
    ' three=', I.ReadString('A', 'three', '-'));
  I.ReadSection('A', L); Show('  ReadSection');
  I.ReadSections(L); Show('  ReadSections');
  ShowFile;
  I.Free;
  L.Free;
end.
