program memory_streams;
{ Memory and string streams, the bare bases, positions before the start,
  typed reads and writes, and copying between streams. }
uses streams;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Dump(M: TMemoryStream);
var b: Byte; i: Integer;
begin
  M.setPosition(0);
  Write('  [', M.getSize, ']');
  for i := 1 to M.getSize do
  begin
    b := M.ReadByte;
    Write(' ', b);
  end;
  WriteLn;
end;

var
  M, M2: TMemoryStream;
  S: TStringStream;
  T: TStream;
  C: TCustomMemoryStream;
  i, n: Integer;
  b: Byte;
  w: Word;
  st: string;
begin
  WriteLn('memory stream');
  M.Init; M.WriteByte(1); M.WriteByte(2); M.WriteByte(3);
  Dump(M);
  M.SetSize(6); Dump(M);
  M.SetSize(3);
  M2.Init; M2.Seek(5, soBeginning); M2.WriteByte(1); Dump(M2);
  M2.Clear; WriteLn('  cleared ', M2.getSize, ' ', M2.getPosition);
  M.setPosition(2); M2.LoadFromStream(M); Dump(M2);
  M2.Clear; M.setPosition(2);
  WriteLn('  CopyFrom all: ', M2.CopyFrom(M, 0)); Dump(M2);
  M2.Clear; M.setPosition(1);
  WriteLn('  CopyFrom 2: ', M2.CopyFrom(M, 2)); Dump(M2);
  try M2.CopyFrom(M, 10); except Report; end;
  try M2.CopyFrom(nil, 0); except Report; end;
  try M2.LoadFromStream(nil); except Report; end;

  WriteLn('positions');
  try M.setPosition(-1); except Report; end;
  try M.SetSize(-1); except Report; end;
  try M.Seek(-4, soEnd); except Report; end;
  WriteLn('  still at ', M.getPosition);
  M.setPosition(10); WriteLn('  beyond the end: ', M.getPosition, ' ', M.getSize, ' ', M.Read(i, 4));

  WriteLn('typed values');
  M.Clear;
  M.WriteAnsiString(''); M.WriteDWord($01020304); M.WriteWord($0102); M.WriteByte(7); M.WriteAnsiString('ab');
  WriteLn('  size ', M.getSize);
  M.setPosition(0);
  st := M.ReadAnsiString; Write('  [', st, ']');
  WriteLn(' ', M.ReadDWord, ' ', M.ReadWord, ' ', M.ReadByte, ' ', M.ReadAnsiString, ' ', M.getPosition);
  try M.ReadByte; except Report; end;
  M.setPosition(15);
  try M.ReadDWord; except Report; end;
  WriteLn('  still at ', M.getPosition);
  WriteLn('  read/write with a negative count: ', M.Read(i, -1), ' ', M.Write(i, -1));

  WriteLn('hostile lengths');
  M.Clear; M.WriteDWord($FFFFFFFF); M.setPosition(0);
  try M.ReadAnsiString; except Report; end;
  WriteLn('  position ', M.getPosition);
  M.Clear; M.WriteDWord($7FFFFFFF); M.WriteWord(0); M.setPosition(0);
  try M.ReadAnsiString; except Report; end;
  WriteLn('  position ', M.getPosition);

  WriteLn('untyped buffers');
  M.Clear; n := $11223344; M.WriteBuffer(n, 4); M.setPosition(0);
  b := 0; M.ReadBuffer(b, 1); w := 0; M.ReadBuffer(w, 2);
  WriteLn('  ', b, ' ', w, ' ', M.Read(i, 4), ' ', M.Read(i, 4));
  try M.ReadBuffer(i, 4); except Report; end;

  WriteLn('string stream');
  S.Init('hello');
  WriteLn('  ', S.ReadString(3), ' ', S.getPosition);
  S.WriteString('XY'); WriteLn('  ', S.getDataString);
  S.Seek(1, 0); S.WriteString('Z'); WriteLn('  ', S.getDataString, ' ', S.getSize);
  S.Seek(0, 2); WriteLn('  [', S.ReadString(100), ']');
  try S.Seek(-10, 1); except Report; end;

  WriteLn('bare bases');
  T.Init;
  try T.Read(b, 1); except Report; end;
  try T.Write(b, 1); except Report; end;
  try T.Seek(0, 0); except Report; end;
  T.Free;
  C.Init;
  WriteLn('  ', C.Read(i, 4), ' ', C.getSize, ' ', C.getMemory = nil);
  try C.Write(i, 4); except Report; end;
  C.Free;
  M.Free; M2.Free; S.Free;
  try M.getSize; except Report; end;

  WriteLn('saved into itself');
  M.Init;
  for i := 1 to 5000 do M.WriteByte(i mod 251);
  M.SaveToStream(M);
  M.Seek(5000, soBeginning);
  WriteLn('  ', M.getSize, ' ', M.ReadByte, ' ', M.ReadByte);
  M.Seek(9999, soBeginning);
  WriteLn('  ', M.ReadByte);
  M.Free;
end.
