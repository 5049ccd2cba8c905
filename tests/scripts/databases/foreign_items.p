program foreign_items;
{ A plain collection item put into a data set's field or index
  definitions is no definition: reading it as one raises EInvalidCast.
  An item moved outside its collection raises EListError. }
uses databases;
var
  m: TMemDataset;
  fd: TFieldDefs;
  c: TCollection;
  it: TCollectionItem;
begin
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('A', ftInteger, 0);
  fd.Add('B', ftInteger, 0);
  c := fd;
  it := c.getItems(0);
  try
    it.setIndex(99);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  it.setIndex(1);
  WriteLn(it.getIndex);
  it.Init(c);
  try
    m.CreateTable;
    m.Open;
    WriteLn('opened');
  except
    WriteLn(Exception.ClassName);
  end;
  m.Free;
end.
