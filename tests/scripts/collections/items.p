{ Collection items as a script meets them: a data set's field definitions
  are the collection.  Deleting while walking, moves, bounds, items that
  go with Clear or with their owner, and items left alive at the end. }
uses databases;
var
  m, m2: TMemDataset; fd: TFieldDefs; c, c2: TCollection; it, held, lone: TCollectionItem; i: Integer;

procedure Show(const What: String; C: TCollection);
var j: Integer; x: TCollectionItem;
begin
  Write(What, ' (', C.getCount, '):');
  for j := 0 to C.getCount - 1 do begin x := C.getItems(j); Write(' ', x.getID); end;
  WriteLn;
end;

begin
  m.Init(nil); m2.Init(nil);
  fd := m.getFieldDefs; c := fd; c2 := m2.getFieldDefs;
  for i := 1 to 10 do c.Add;
  Show('added', c);
  i := 0;
  while i < c.getCount do begin c.Delete(i); Inc(i); end;
  Show('every second deleted while walking', c);
  c.Exchange(0, c.getCount - 1); Show('first and last exchanged', c);
  it := c.Insert(c.getCount); Show('inserted at Count', c);
  it := c.Insert(0); Show('inserted at 0', c);
  WriteLn('FindItemID: ', c.FindItemID(0) = nil, ' ', c.FindItemID(it.getID) = it);
  it := c.getItems(0); it.setIndex(3); Show('item 0 moved to 3', c);
  WriteLn('path: ', it.GetNamePath, ' index ', it.getIndex);
  try c.Exchange(0, 99) except WriteLn('Exchange(0, 99): ', Exception.ClassName, ': ', Exception.Message) end;
  try c.Delete(-1) except WriteLn('Delete(-1): ', Exception.ClassName, ': ', Exception.Message) end;
  try c.Insert(c.getCount + 1) except WriteLn('Insert(Count + 1): ', Exception.ClassName, ': ', Exception.Message) end;
  try c.getItems(c.getCount) except WriteLn('getItems(Count): ', Exception.ClassName, ': ', Exception.Message) end;
  try it.setIndex(c.getCount) except WriteLn('setIndex(Count): ', Exception.ClassName, ': ', Exception.Message) end;
  Show('unchanged by the errors', c);

  { Moving between collections gives a new ID there; nil takes the item out. }
  it.setCollection(c2); Show('moved out of c', c); Show('into c2', c2);
  it.setCollection(nil);
  WriteLn('taken out: count ', c2.getCount, ' index ', it.getIndex, ' path ', it.GetNamePath);
  it.Free;
  lone.Init(nil); lone.setCollection(c2); Show('lone item put into c2', c2);
  lone.Free; Show('lone item freed', c2);

  { A freed item leaves its collection; Clear and the owner's Free take the
    items a script still holds, and the script's handles then fail cleanly. }
  it := c.getItems(1); it.Free; Show('item freed by the script', c);
  held := c.getItems(0);
  c.Clear; Show('cleared', c);
  try held.getIndex except WriteLn('held item after Clear: ', Exception.ClassName) end;
  try held.Free except WriteLn('Free of it after Clear: ', Exception.ClassName) end;
  try c.Free except WriteLn('Free of the data set''s collection: ', Exception.ClassName, ': ', Exception.Message) end;
  for i := 1 to 3 do held := c.Add;
  m.Free;
  try held.getIndex except WriteLn('held item after its owner''s Free: ', Exception.ClassName) end;
  try c.getCount except WriteLn('collection after its owner''s Free: ', Exception.ClassName) end;

  { Left alive at the end: the run frees them without a report. }
  for i := 1 to 100 do held := c2.Add;
  lone.Init(c2);
  it.Init(nil);
  WriteLn('left: ', c2.getCount);
end.
