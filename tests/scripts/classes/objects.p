program objects;
{ The classes unit: its constants and types, TObject and TPersistent, and
  the handle checks every method goes through. }
uses classes, strings;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ' (', Ord(Exception.ExceptionType), '): ', Exception.Message);
end;

var
  i: Int64;
  O, O2, Never: TObject;
  P: TPersistent;
  L, L2: TStringList;
  C: TComponent;
  n: Integer;
  longName: string;
begin
  WriteLn('constants');
  i := dupIgnore; Write(i, ' '); i := dupAccept; Write(i, ' '); i := dupError; WriteLn(i);
  WriteLn(fmCreate, ' ', MaxBitFlags, ' ', MaxBitRec, ' ', MaxListSize);
  WriteLn(scAlt, ' ', scCtrl, ' ', scShift, ' ', scNone);
  WriteLn(Ord(soEnd), ' ', Ord(csDesignInstance), ' ', SizeOf(THandle), ' ', SizeOf(DWord));

  WriteLn('TObject');
  O.Init; O2.Init;
  WriteLn(O.ToString, ' ', O.ClassName, ' ', O.ClassNameIs('TOBJECT'), ' ', O.ClassNameIs('TObjectX'),
    ' ', O.InstanceSize > 0);
  WriteLn(O.ClassInfo <> nil, ' ', O.ClassInfo = O2.ClassInfo, ' ', O.MethodAddress('x') = nil);
  WriteLn(O.Equals(O), ' ', O.Equals(O2), ' ', O.Equals(nil));
  L.Init; L2.Init;
  WriteLn(L.ClassName, ' ', L.ClassNameIs('tstringlist'), ' ', L.ClassInfo <> O.ClassInfo);
  longName := 'TStringList';
  while Length(longName) < 300 do longName := longName + 'x';
  WriteLn(L.ClassNameIs(longName), ' ', L.ClassNameIs(Copy(longName, 1, 255)));
  L.Add('a'); L2.Add('a');
  WriteLn(L.Equals(L2), ' ', L.Equals(O));
  L2.Add('b');
  WriteLn(L.Equals(L2));

  WriteLn('TPersistent');
  P.Init;
  WriteLn(P.GetNamePath, ' ', P.ClassName);
  C.Init(nil);
  try L.Assign(C); except Report; end;
  try L.Assign(nil); except Report; end;
  L2.Assign(L); WriteLn(L2.getCount, ' ', L2.getStrings(0));

  WriteLn('handles');
  try Never.ClassName; except Report; end;
  try Never.Free; WriteLn('  nil Free does nothing'); except Report; end;
  O2.Free;
  try O2.ToString; except Report; end;
  try O2.Free; except Report; end;
  try L.Assign(O); except Report; end;
  try L.AddStrings(nil); except Report; end;
  try L.AddStrings(L2); WriteLn('  ', L.getCount); except Report; end;

  WriteLn('a thousand objects');
  n := 0;
  for i := 1 to 1000 do
  begin
    L2.Free;
    L2.Init;
    L2.Add('x');
    n := n + L2.getCount;
  end;
  WriteLn(n);
  O.Free; P.Free; C.Free; L.Free; L2.Free;
  WriteLn('done');
end.
