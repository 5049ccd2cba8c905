// Fields, blob fields, field lists, data sources and connections.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message, ' (', Ord(Exception.ExceptionType), ')');
end;

procedure Notified(Sender: TObject);
begin
  if Sender = nil then WriteLn('event ran');
end;

var
  m: TMemDataset; fd: TFieldDefs; f, g: TField; b: TBlobField; i: longint; same: boolean;
  fl: TFields; s: TDataSource; c: TCustomConnection; db: TDatabase; v: Variant;
begin
  m.Init(nil);
  fd := m.getFieldDefs;
  fd.Add('ID', ftInteger, 0);
  fd.Add('NAME', ftString, 10);
  fd.Add('PRICE', ftFloat, 0);
  fd.Add('DATA', ftBlob, 0);
  m.CreateTable;
  m.Open;
  m.Append;
  f := m.getFields(0);
  f.setAsInteger(7); WriteLn('AsLongint ', f.getAsLongint);
  f.setAsLongint(8); WriteLn('AsInteger ', f.getAsInteger);
  f.setAsLargeint(9); WriteLn('AsLargeint ', f.getAsLargeint, ' ', f.getAsVariant);
  g := m.getFields(2);
  g.setAsFloat(2.5); WriteLn('AsFloat ', g.getAsString, ' ', g.getAsFloat = 2.5, ' ', g.getAsCurrency = 2.5);
  g.setAsCurrency(1.25); WriteLn('AsCurrency ', g.getAsString);
  { text past the Double range overflows; the value held stays }
  try g.setAsString('1e400'); except Report; end;
  try g.setAsString('-1e400'); except Report; end;
  WriteLn('after overflow ', g.getAsString);
  v := 'Bob'; g := m.getFields(1); g.setAsVariant(v);
  WriteLn('AsVariant ', g.getAsString, ' ', g.getAsWideString, ' size ', g.getSize, ' ', g.getDataSize);
  g.setText('Cleo'); WriteLn('Text ', g.getText, ' ', g.getDisplayText, ' null ', g.getIsNull);
  same := True;
  for i := 0 to m.getFieldCount - 1 do begin
    g := m.getFields(i);
    same := same and (g.getFieldType = g.getDataType);
  end;
  WriteLn('FieldType = DataType: ', same);
  b := TBlobField(m.getFieldByName('DATA'));
  b.LoadFromFile('in.bin');
  m.Post;
  b := TBlobField(m.getFieldByName('DATA'));
  b.SaveToFile('out.bin');
  WriteLn('BlobSize ', b.getBlobSize, ' Value ', Length(b.getValue), ' IsBlob ', b.IsBlob);

  m.Edit;
  f := m.getFields(0); g := m.getFields(1);
  m.setFields(1, m.getFields(0));
  WriteLn('assigned: ', g.getAsString);
  m.Cancel;

  f.Init(nil);
  f.SetFieldType(ftInteger);
  WriteLn('base field type ', Ord(f.getDataType), ' IsBlob ', f.IsBlob);
  f.Free;

  fl.Init(m);
  try f := fl.getFields(0); except Report; end;
  fl.Free;

  s.Init(nil);
  s.setDataset(m);
  s.setAutoEdit(True);
  s.Edit;
  f := m.getFields(1);
  f.setAsString('Dora');
  g := m.getFields(1); WriteLn('source: modified ', m.getModified, ' linked ', s.IsLinkedTo(m), ' ', g.getAsString);
  s.Free;

  db.Init(nil);
  try db.StartTransaction; except Report; end;
  WriteLn('transactions ', db.getTransactionCount);
  db.Free;

  c.Init(nil);
  c.setAfterConnect(@Notified);
  c.setConnected(True);
  WriteLn('connected ', c.getConnected, ' event kept ', c.getAfterConnect = @Notified, ' sets ', c.getDatasetCount);
  c.Free;
  m.Free;
end.
