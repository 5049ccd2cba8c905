// Handles: a freed object, a copy of a freed handle, an object freed with
// its owner, parts that refuse Free, and a statement list handed in.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message, ' (', Ord(Exception.ExceptionType), ')');
end;

var a, b: TMemDataset; o: TComponent; t: TBufDataset; q: TSQL3Query; sl, s2: TStringList; fd: TFieldDefs;
begin
  a.Init(nil); b := a; a.Free;
  try b.Close; except Report; end;

  o.Init(nil);
  t.Init(o);
  o.Free;
  try t.Open; except Report; end;

  a.Init(nil);
  fd := a.getFieldDefs;
  try fd.Free; except Report; end;
  fd.Add('X', ftInteger, 0);
  a.CreateTable; a.Open;
  WriteLn('still working: ', a.getFieldCount);
  a.Free;

  q.Init;
  sl.Init; sl.Add('select 1');
  q.setSQL(sl); sl.Free;
  s2 := q.getSQL;
  Write('SQL: ', s2.getText);
  q.setDatabaseName(':memory:');
  q.setConnected(True);
  q.ExecSQL;
  WriteLn('LastError: "', q.getLastError, '"');
  q.Free;
  try q.ExecSQL; except Report; end;
  try q.Free; except Report; end;
end.
