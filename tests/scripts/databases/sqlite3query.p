// SQLite through TSQL3Query: rows, column types, transactions, several
// statements in one text, errors that print and errors that raise.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Rows(var Q: TSQL3Query);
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

procedure Run(var Q: TSQL3Query; const S: string);
var sl: TStringList;
begin
  sl := Q.getSQL;
  sl.setText(S);
  Q.ExecSQL;
end;

var q, q2: TSQL3Query; d: TDataset; f: TField; i: longint; line: string; sl: TStringList;
begin
  q.Init;
  Run(q, '   ');
  WriteLn('blank: ', q.getConnected);
  q.setDatabaseName('f.db');
  q.setConnected(True);
  Run(q, '  select id,name,note,price,qty,born,seen from t');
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
  d.First;
  f := d.getFieldByName('ok'); Write('ok ', f.getAsBoolean);
  f := d.getFieldByName('pic');
  WriteLn(' pic ', TBlobField(f).getBlobSize);
  Run(q, 'WITH x AS (SELECT 1) SELECT * FROM x');
  d := q.getDataset;
  WriteLn('WITH active: ', d.getActive);
  Run(q, 'SELEKT 1');
  WriteLn('LastError: ', q.getLastError);
  Run(q, 'SHOW x');
  Run(q, 'select 1; select 2');
  { a query for rows runs nothing of a text that goes on past it: the
    DELETE (of a value pasted into the text) never runs }
  Run(q, 'select id from t where name = ''x''; DELETE FROM t');
  d := q.getDataset;
  WriteLn('result open: ', d.getActive);
  Run(q, 'INSERT INTO t(name) VALUES (''new'')');
  WriteLn('LastError: "', q.getLastError, '" id ', q.getLastAutoincID);
  q.Commit;
  Run(q, 'CREATE TABLE u(a); INSERT INTO u VALUES (1); INSERT INTO u VALUES (2)');
  q.Commit;
  try q.Commit; except Report; end;
  q.StartTransaction;
  try q.StartTransaction; except Report; end;
  q.Rollback;
  Run(q, 'INSERT INTO t(name) VALUES (''lost'')');
  q.Free;

  q.Init;
  q.setDatabaseName('f.db');
  q.setConnected(True);
  q.setDatabaseName('g.db');
  q.setConnected(True);
  Run(q, 'INSERT INTO t(name) VALUES (''kept'')');
  q.Commit;
  q.setConnected(False);
  q.setConnected(True);
  Run(q, 'CREATE TABLE v(a)');
  q.Commit;
  q.setPassword('secret');
  WriteLn('password reads "', q.getPassword, '"');
  sl.Init; sl.Add('select count(*) from v');
  q.setSQL(sl); sl.Free;
  q.ExecSQL;
  Rows(q);
  q.Free;

  q.Init;
  q.setDatabaseName('notdb.txt');
  q.setConnected(True);
  Run(q, 'INSERT INTO t VALUES (1)');
  WriteLn('LastError: ', q.getLastError);
  q.Free;

  q.Init;
  try q.setConnected(True); except Report; end;
  q.setDatabaseName('no/such/dir/x.db');
  try q.setConnected(True); except Report; end;
  q.Free;

  q2.Init;
  d := q2.getDataset;
  try d.Free; except Report; end;
  sl := q2.getSQL;
  try sl.Free; except Report; end;
  q2.Free;
  try q2.ExecSQL; except Report; end;
end.
