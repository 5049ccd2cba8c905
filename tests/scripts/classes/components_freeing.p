program components_freeing;
{ Owned components freed in every order a script can choose: by the script
  before their owner, through DestroyComponents of an inner owner, owners
  freed twice, a leaf that takes its owner's owner, a component moved up
  before its old owner is freed.  Every later use of a freed handle is an
  access violation, and nothing is freed twice. }
uses classes;
procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;
var
  O, A, B, C, D: TComponent;
  i: Integer;
begin
  { freed by the script before the owner }
  O.Init(nil); A.Init(O); B.Init(A); C.Init(B);
  B.Free; WriteLn('1 ', A.getComponentCount);
  O.Free;
  try C.getTag; except Report; end;
  try A.Free; except Report; end;
  { owner freed twice }
  O.Init(nil); A.Init(O);
  O.Free;
  try O.Free; except Report; end;
  try A.Free; except Report; end;
  { the owner's owner inserted into its grandchild }
  O.Init(nil); A.Init(O); B.Init(A);
  try B.InsertComponent(O); except Report; end;
  try A.InsertComponent(O); except Report; end;
  WriteLn('  kept: ', A.getOwner = O, ' ', B.getOwner = A);
  O.Free;
  { a leaf (no children) taking its owner's owner }
  O.Init(nil); A.Init(O); B.Init(nil);
  try B.InsertComponent(O); except Report; end;
  WriteLn('2 ', O.getOwner = B, ' ', B.getComponentCount);
  B.Free;
  try O.getTag; except Report; end;
  try A.getTag; except Report; end;
  { DestroyComponents then free of children }
  O.Init(nil); A.Init(O); B.Init(O); C.Init(A); D.Init(C);
  A.DestroyComponents;
  try C.Free; except Report; end;
  try D.Free; except Report; end;
  O.DestroyComponents; O.DestroyComponents;
  O.Free;
  { a chain then move }
  O.Init(nil); A.Init(O); B.Init(A);
  O.InsertComponent(B); A.Free; WriteLn('3 ', O.getComponentCount);
  O.Free;
  for i := 1 to 3 do begin O.Init(nil); A.Init(O); O.Free; end;
  try A.getTag; except Report; end;
  WriteLn('done');
end.
