program sql_textfiles;
{ The text-file SQL engine: every table is a ';'-separated text file in the
  catalog folder, which must exist before the first CREATE TABLE.  Errors
  come back through getError; nothing is raised. }
uses databases, environment;

var
  q: TruqSQL;
  r, row, col: Integer;
  line: string;
begin
  CreateDir('catalog');
  q.Init(nil);
  q.setDatabaseFolder('catalog');
  q.ExecSQL('CREATE TABLE items (id, name, price)');
  q.ExecSQL('INSERT INTO items VALUES (1, ''tea'', 3.5)');
  q.ExecSQL('INSERT INTO items VALUES (2, ''coffee'', 4.2)');
  q.ExecSQL('INSERT INTO items VALUES (3, ''water'', 1)');
  q.ExecSQL('COMMIT');
  WriteLn('commit: ', q.getError);

  r := q.ExecSQL('SELECT name, price FROM items WHERE price > 2 ORDER BY name');
  for row := 0 to q.getRecordCount(r) - 1 do
  begin
    line := '';
    for col := 0 to q.getFieldCount(r) - 1 do
      line := line + q.getFieldName(r, col) + '=' + q.getFieldValue(r, row, col) + ' ';
    WriteLn(line);
  end;
  q.ReleaseResultSet(r);

  q.ExecSQL('SELEKT * FROM items');
  WriteLn('bad statement: ', q.getError);
  q.Free;
end.
