program sqlite_query;
{ An SQLite database through TSQL3Query: create a table, insert rows, and
  read a query's result through its data set.  The query works inside a
  transaction that Commit ends (what is not committed when the query is
  freed is rolled back). }
uses databases;

var
  q: TSQL3Query;
  d: TDataset;
  f: TField;
  i: Integer;
  line: string;

procedure Run(const S: string);
var sql: TStringList;
begin
  sql := q.getSQL;
  sql.setText(S);
  q.ExecSQL;
end;

begin
  q.Init;
  q.setDatabaseName('shop.db');
  q.setConnected(True);
  Run('CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, total REAL)');
  Run('INSERT INTO orders (customer, total) VALUES (''Ann'', 12.5); ' +
      'INSERT INTO orders (customer, total) VALUES (''Bob'', 7.25); ' +
      'INSERT INTO orders (customer, total) VALUES (''Ann'', 3)');
  q.Commit;
  Run('SELECT customer, COUNT(*) AS n, SUM(total) AS spent FROM orders GROUP BY customer ORDER BY customer');
  d := q.getDataset;
  d.First;
  while not d.getEOF do
  begin
    line := '';
    for i := 0 to d.getFieldCount - 1 do
    begin
      f := d.getFields(i);
      line := line + f.getFieldName + '=' + f.getAsString + ' ';
    end;
    WriteLn(line);
    d.Next;
  end;
  q.setConnected(False);
  q.Free;
end.
