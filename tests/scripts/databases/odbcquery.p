// ODBC through TODBCQuery over the SQLite driver: a data source and a
// driver connection, column types, transactions, errors and the password.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Rows(var Q: TODBCQuery);
var d: TDataset; f: TField; i: longint; line: string;
begin
  d := Q.getDataset;
  d.First;
  while not d.getEOF do begin
    line := '';
    for i := 0 to d.getFieldCount - 1 do begin
      f := d.getFields(i);
      if i > 0 then line := line + '|';
      line := line + f.getAsString;
    end;
    WriteLn(line);
    d.Next;
  end;
end;

procedure Run(var Q: TODBCQuery; const S: string);
var sl: TStringList;
begin
  sl := Q.getSQL;
  sl.setText(S);
  Q.ExecSQL;
end;

var q: TODBCQuery; d: TDataset; f: TField; i: longint; line, dir: string; sl: TStringList;
begin
  sl.Init; sl.LoadFromFile('where.txt'); dir := sl.getStrings(0); sl.Free;
  q.Init;
  q.setDatabaseName('testdsn');
  Run(q, 'select id,name,note,price,qty,born,seen from t');
  Rows(q);
  Run(q, 'select * from t');
  d := q.getDataset;
  line := '';
  for i := 0 to d.getFieldCount - 1 do begin
    f := d.getFields(i);
    line := line + IntToStr(Ord(f.getDataType)) + ' ';
  end;
  f := d.getFields(1);
  WriteLn(line, '/ size ', f.getSize);
  try Run(q, 'select * from nosuch'); except Report; end;
  Run(q, 'INSERT INTO t(name) VALUES (''odbc1'')');
  q.Commit;
  Run(q, 'INSERT INTO t(name) VALUES (''odbc2'')');
  q.Free;

  q.Init;
  q.setDriver('SQLite3T');
  q.setDatabase(dir + '/f.db');
  Run(q, 'select id,name from t where id < 3');
  Rows(q);
  try q.setDriver('{a}b}'); q.setConnected(False); q.setConnected(True); except Report; end;
  q.Free;

  q.Init;
  q.setDatabaseName('nosuch');
  q.setPassword('S3cret-Xy');
  WriteLn('password reads "', q.getPassword, '"');
  try Run(q, 'select 1'); except Report; end;
  WriteLn('LastError: ', q.getLastError);
  q.Free;

  q.Init;
  q.setDatabaseName('testdsn');
  q.setDatabase('x;DSN=other');
  q.setConnected(True);
  WriteLn('connected: ', q.getConnected);
  q.Free;
end.
