program components;
{ TComponent: owners, names, tags, state, owned components freed with
  their owner, and the handles of freed components. }
uses classes;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var
  O, O2, C, C2, C3, X, Found: TComponent;
begin
  O.Init(nil); C.Init(O);
  WriteLn('owned: ', O.getComponentCount, ' ', C.getOwner = O, ' ', C.getComponentIndex, ' ', O.getComponentIndex,
    ' ', O.getOwner = nil);
  C.Free;
  WriteLn('after Free: ', O.getComponentCount);

  C2.Init(O); C2.setName('Btn');
  Found := O.FindComponent('btn');
  WriteLn('find: ', Found = C2, ' ', O.FindComponent('') = nil, ' ', O.FindComponent('x') = nil, ' ', C2.GetNamePath);
  try C2.setName('1x'); except Report; end;
  X.Init(O);
  try X.setName('BTN'); except Report; end;
  X.setName('Other'); X.setName(''); WriteLn('empty name: [', X.getName, ']');
  X.Free;

  C2.setTag(-5); C3.Init(O);
  WriteLn('tags: ', C2.getTag, ' ', C3.getTag);
  C2.setTag(2147483647); WriteLn('  ', C2.getTag);
  try O.GetComponent(5); except Report; end;

  X.Init(O);
  WriteLn('order: ', O.GetComponent(0) = C2, ' ', O.GetComponent(2) = X);
  X.setComponentIndex(0);
  WriteLn('  ', O.GetComponent(0) = X, ' ', X.getComponentIndex, ' ', C2.getComponentIndex);

  O.RemoveComponent(C3);
  WriteLn('removed: ', O.getComponentCount, ' ', C3.getOwner = nil);
  O2.Init(nil); O2.InsertComponent(C3);
  WriteLn('inserted: ', C3.getOwner = O2, ' ', O2.getComponentCount);
  try O2.InsertComponent(nil); except Report; end;
  try O2.InsertComponent(O2); except Report; end;
  try C3.InsertComponent(O2); except Report; end;
  WriteLn('  still: ', C3.getOwner = O2, ' ', O2.getOwner = nil);

  O.Destroying;
  WriteLn('destroying: ', Ord(O.getComponentState), ' ', Ord(C2.getComponentState), ' ', Ord(C3.getComponentState));
  O.DestroyComponents;
  WriteLn('destroyed: ', O.getComponentCount);
  try C2.getName; except Report; end;
  try X.Free; except Report; end;

  C.Init(O); C2.Init(O);
  O.Free;
  try C.getTag; except Report; end;
  try O.getComponentCount; except Report; end;

  O2.Free;
  try C3.getName; except Report; end;
  WriteLn('done');
end.
