program component_streaming;
{ Components written to a memory stream and read back, bare and with a
  resource header; damaged and cut-off data. }
uses streams;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var
  M, J: TMemoryStream;
  S: TStringStream;
  C, A, X, R: TComponent;
  fix, n: Integer;
  Big: string;
begin
  C.Init(nil); C.setName('Btn'); C.setTag(7);
  M.Init;
  M.WriteComponent(C);
  M.setPosition(0);
  R := M.ReadComponent(nil);
  WriteLn('new: ', R.ClassName, ' ', R.getName, ' ', R.getTag, ' ', R <> C);
  R.Free;
  X.Init(nil);
  M.setPosition(0);
  R := M.ReadComponent(X);
  WriteLn('into X: ', R = X, ' ', X.getName, ' ', X.getTag);

  WriteLn('descendent');
  A.Init(nil); A.setTag(7);
  M.Clear; M.WriteDescendent(C, A);
  X.setTag(3); X.setName('');
  M.setPosition(0); M.ReadComponent(X);
  WriteLn('  ', X.getName, ' ', X.getTag);
  M.Clear; M.WriteDescendent(C, nil);
  M.setPosition(0); M.ReadComponent(X);
  WriteLn('  ', X.getTag);

  WriteLn('resources');
  M.Clear; M.WriteComponentRes('R', C);
  M.setPosition(0);
  R := M.ReadComponentRes(nil);
  WriteLn('  ', R.getName, ' ', R.getTag);
  R.Free;
  M.Clear; M.WriteResourceHeader('R', fix); n := 12345; M.WriteBuffer(n, 4); M.FixupResourceHeader(fix);
  WriteLn('  fixup at ', fix);
  M.setPosition(0); M.ReadResHeader;
  n := 0; M.ReadBuffer(n, 4); WriteLn('  data ', n, ' at ', M.getPosition);

  WriteLn('damaged');
  S.Init('junk');
  try S.ReadResHeader; except Report; end;
  WriteLn('  at ', S.getPosition);
  S.Seek(1, 0);
  try S.ReadResHeader; except Report; end;
  WriteLn('  at ', S.getPosition);
  S.Seek(0, 0);
  try S.ReadComponent(nil); except Report; end;
  WriteLn('  at ', S.getPosition);
  M.Clear; M.WriteComponent(C);
  J.Init; M.setPosition(0); J.CopyFrom(M, M.getSize - 5); J.setPosition(0);
  X.setName('Keep'); X.setTag(1);
  try J.ReadComponent(X); except Report; end;
  WriteLn('  at ', J.getPosition);
  WriteLn('  unchanged: ', X.getName, ' ', X.getTag);
  M.Clear; M.WriteComponentRes('R', C); M.SetSize(M.getSize - 3); M.setPosition(0);
  try M.ReadComponentRes(nil); except Report; end;
  WriteLn('  at ', M.getPosition);
  try M.WriteComponent(nil); except Report; end;
  { a name and a resource name past 4096 characters read back as written;
    a length the data does not hold is still damage }
  Big := 'N';
  while Length(Big) < 5000 do Big := Big + 'x';
  M.Clear; C.setName(Big); M.WriteComponent(C); M.setPosition(0);
  R := M.ReadComponent(nil);
  WriteLn('long name: ', Length(R.getName), ' ', R.getName = Big);
  R.Free;
  M.Clear; C.setName('Btn'); M.WriteComponentRes(Big, C); M.setPosition(0);
  R := M.ReadComponentRes(nil);
  WriteLn('long resource name: ', R.getName);
  R.Free;
  M.Clear; C.setName(Big); M.WriteComponent(C); M.SetSize(M.getSize - 100); M.setPosition(0);
  try M.ReadComponent(nil); except Report; end;
  C.Free; A.Free; X.Free; M.Free; J.Free; S.Free;
  WriteLn('done');
end.
