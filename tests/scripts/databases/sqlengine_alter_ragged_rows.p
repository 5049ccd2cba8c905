// ALTER TABLE ... ADD COLUMN on a table whose file has rows with fewer or
// more items than columns: the default lands in the new column of every
// row, never in a column that was there before.
uses databases;

var q: TruqSQL;

procedure Show(const S: string);
var r, i, j: longint; line: string;
begin
  r := q.ExecSQL(S);
  WriteLn(S, ' -> ', r, ' ', q.getError);
  if r <= 0 then exit;
  for i := 0 to q.getRecordCount(r) - 1 do begin
    line := '';
    for j := 0 to q.getFieldCount(r) - 1 do line := line + '[' + q.getFieldValue(r, i, j) + ']';
    WriteLn('  ', line);
  end;
  q.ReleaseResultSet(r);
end;

begin
  q.Init(nil);
  q.setDatabaseFolder('cat');
  Show('ALTER TABLE t ADD COLUMN c ''x''');
  Show('SELECT a, b, c FROM t');
  Show('SELECT a FROM t WHERE c = ''x''');
  Show('COMMIT');
  // A column added, then one of the old ones dropped.
  Show('ALTER TABLE u ADD COLUMN c ''x''');
  Show('ALTER TABLE u DROP COLUMN a');
  Show('SELECT b, c FROM u');
  Show('COMMIT');
  q.Free;
end.
