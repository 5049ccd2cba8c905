program line_objects;
{ Objects attached to lines: placing and finding them, lists that own
  them, and copying lists with their objects. }
uses strings;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var
  L, M: TStringList;
  A, B, C, D, Z: TComponent;
begin
  L.Init;
  A.Init(nil); B.Init(nil); C.Init(nil); D.Init(nil);
  WriteLn('placing');
  L.AddObject('a', A);
  L.InsertObject(0, 'b', B);
  L.Add('c'); L.setObjects(2, C);
  WriteLn('  ', L.getObjects(0) = B, ' ', L.getObjects(1) = A, ' ', L.IndexOfObject(C), ' ', L.IndexOfObject(D),
    ' ', L.IndexOfObject(nil));
  L.Exchange(0, 2);
  WriteLn('  ', L.getStrings(0), ' ', L.getObjects(0) = C);
  L.Move(0, 1);
  WriteLn('  ', L.getStrings(1), ' ', L.getObjects(1) = C);

  WriteLn('copies');
  M.Init; M.Assign(L);
  WriteLn('  ', M.getCount, ' ', M.getObjects(1) = C, ' ', M.EqualsObj(L), ' ', L.EqualsObj(A));
  M.AddStrings(L);
  WriteLn('  ', M.getCount, ' ', M.getObjects(4) = C);
  M.AddStrings(M);
  WriteLn('  ', M.getCount);

  WriteLn('without OwnsObjects');
  M.Free;
  WriteLn('  ', C.ClassName);

  WriteLn('a freed object is still found by its address');
  Z.Init(nil); L.AddObject('z', Z); Z.Free;
  WriteLn('  ', L.IndexOfObject(Z), ' ', L.EqualsObj(Z), ' ', A.Equals(Z));
  try L.AddObject('again', Z); except Report; end;
  L.Delete(L.IndexOfObject(Z));

  WriteLn('with OwnsObjects');
  L.setOwnsObjects(True);
  WriteLn('  ', L.getOwnsObjects);
  L.Delete(L.IndexOfObject(C));
  try C.getName; except Report; end;
  L.AddObject('d', D);
  L.Clear;
  try A.getName; except Report; end;
  try D.getName; except Report; end;
  A.Init(nil); L.AddObject('a', A); L.AddObject('a again', A);
  L.Free;
  try A.getName; except Report; end;

  WriteLn('a duplicate a sorted list ignores keeps the line''s object');
  L.Init; L.setSorted(True); L.setOwnsObjects(True);
  A.Init(nil); A.setName('First'); B.Init(nil); B.setName('Second');
  WriteLn('  ', L.AddObject('key', A), ' ', L.AddObject('key', B), ' ', L.getCount);
  Z := TComponent(L.getObjects(0));
  WriteLn('  ', Z.getName);
  L.Free;
  try A.getName; except Report; end;
  WriteLn('  ', B.getName);
  B.Free;
  WriteLn('done');
end.
