// The text-file SQL engine from a script: statements, result sets, the
// catalog folder, and bad input that loses nothing.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var q, b: TruqSQL; r, r2: longint; s: string;
begin
  q.Init(nil);
  q.setDatabaseFolder('cat');
  r := q.ExecSQL('CREATE TABLE t (a, b); INSERT INTO t VALUES (1, ''x''); COMMIT');
  WriteLn(r, ' ', q.getError);
  r := q.ExecSQL('SELECT * FROM t');
  WriteLn(q.getRecordCount(r), ' ', q.getFieldName(r, 0), ' ', q.getFieldValue(r, 0, 1));
  WriteLn('fields ', q.getFieldCount(r));
  try s := q.getFieldValue(r, 5, 0); except Report; end;
  try s := q.getFieldName(r, 9); except Report; end;
  try s := q.getFieldValue(r, 0, 7); except Report; end;
  try WriteLn(q.getRecordCount(0)); except Report; end;
  try WriteLn(q.getFieldCount(99)); except Report; end;
  try s := q.getFieldName(99, 0); except Report; end;
  try s := q.getFieldValue(99, 0, 0); except Report; end;
  r2 := q.ExecSQL('SELECT b FROM t');
  WriteLn('two sets: ', r, ' ', r2, ' ', q.getFieldName(r2, 0));
  q.ReleaseResultSet(r);
  WriteLn('renumbered: ', q.getFieldName(r, 0));
  q.ReleaseResultSet(r);
  WriteLn('empty: ', q.ExecSQL(''), ' ', q.getError);

  q.setDatabaseFolder('/no/such'); WriteLn(q.getError);
  q.setDatabaseFolder('it''s'); WriteLn(q.getError);
  q.setDatabaseFolder('cat2''; DROP TABLE t; '''); WriteLn(q.getError);
  q.setDatabaseFolder(' :memory: '); WriteLn(q.getError);
  q.setDatabaseFolder('cat2'); WriteLn(q.getError);
  WriteLn(q.ExecSQL('DELETE FROM t WHERE a = "x"'), ' ', q.getError);
  WriteLn(q.ExecSQL('COMMIT'), ' ', q.getError);

  b.Init(nil);
  b.setDatabaseFolder('bad');
  try r := b.ExecSQL('SELECT * FROM t'); except Report; end;
  try r := b.ExecSQL('UPDATE t SET a = b'); except Report; end;
  WriteLn(b.ExecSQL('COMMIT'), ' ', b.getError);
  b.Free;
  b.Init(nil);
  b.setDatabaseFolder('nosuch'); WriteLn(b.getError);
  WriteLn(b.ExecSQL('CREATE TABLE n (a)'), ' ', b.getError);
  b.Free;
  q.Free;
  try q.Free; except Report; end;
end.
