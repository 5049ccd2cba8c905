// The text-file SQL engine on statements cut short, on very long
// statements, and on joins past the limits (lowered by the environment to
// 50 result rows and 500 row combinations): every one ends with a result
// and an error text, never an exception.
uses databases;

var q: TruqSQL;

procedure Run(const s: string);
var r: longint;
begin
  try
    r := q.ExecSQL(s);
    WriteLn('[', s, '] ', r, ' ', q.getError);
  except
    WriteLn('[', s, '] raised ', Exception.ClassName, ': ', Exception.Message);
  end;
end;

// S joined with itself around SEP, N times: 2^N copies of S.
function Doubled(const s, sep: string; n: integer): string;
var i: integer;
begin
  Result := s;
  for i := 1 to n do Result := Result + sep + Result;
end;

var r: longint; s, open, close: string;
begin
  q.Init(nil);
  q.setDatabaseFolder('cat');

  WriteLn('-- cut short');
  Run('DELETE');
  Run('DELETE FROM');
  Run('DELETE FROM t WHERE');
  Run('DELETE t');
  Run('UPDATE');
  Run('UPDATE t');
  Run('UPDATE t SET');
  Run('UPDATE t SET a =');
  Run('UPDATE t SET a = 1 WHERE');
  Run('INSERT');
  Run('INSERT INTO');
  Run('INSERT INTO t');
  Run('INSERT INTO t VALUES');
  Run('INSERT INTO t VALUES (');
  Run('INSERT INTO t VALUES (1,');
  Run('INSERT INTO t (a');
  Run('INSERT INTO t SELECT');
  Run('SELECT');
  Run('SELECT a');
  Run('SELECT a FROM');
  Run('SELECT a FROM t WHERE');
  Run('SELECT a FROM t WHERE a =');
  Run('SELECT a FROM t WHERE a in (select a from');
  Run('SELECT a FROM t,');
  Run('CREATE');
  Run('CREATE TABLE');
  Run('CREATE TABLE n (');
  Run('DROP');
  Run('DROP TABLE');
  Run('ALTER TABLE');
  Run('ALTER TABLE t ADD COLUMN');
  Run('ASSIGN TO v');
  Run('SAVE TABLE');
  Run('RELEASE TABLE');
  Run('CONNECT TO');

  WriteLn('-- long statements');
  s := Doubled('a', ',', 17);
  r := q.ExecSQL('SELECT ' + s + ' FROM t');
  WriteLn(Length(s), ' bytes: ', r > 0, ' ', q.getError, ' ', q.getFieldCount(r), ' columns, last ',
          q.getFieldValue(r, 2, 131071));
  q.ReleaseResultSet(r);
  s := Doubled('a', '+', 17);
  r := q.ExecSQL('SELECT ' + s + ' AS j FROM t WHERE b = ''y''');
  WriteLn(Length(s), ' bytes: ', r > 0, ' ', q.getError, ' ', Length(q.getFieldValue(r, 0, 0)), ' characters of ',
          Copy(q.getFieldValue(r, 0, 0), 1, 5));
  q.ReleaseResultSet(r);
  open := Doubled('(', '', 16);
  close := Doubled(')', '', 16);
  r := q.ExecSQL('SELECT ' + open + 'a' + close + ' AS v FROM t WHERE ' + open + 'a = 3' + close);
  WriteLn(2 * Length(open), ' brackets: ', r > 0, ' ', q.getError, ' ', q.getFieldValue(r, 0, 0));
  q.ReleaseResultSet(r);
  s := Doubled('1', ',', 15);
  r := q.ExecSQL('SELECT a FROM t WHERE a in (' + s + ') AND ' + Doubled('b = b', ' AND ', 12));
  WriteLn('long in list: ', q.getRecordCount(r), ' ', q.getFieldValue(r, 0, 0));
  q.ReleaseResultSet(r);

  WriteLn('-- result limit');
  Run('SELECT p.x, q.x FROM big p, big q');
  Run('SELECT p.x FROM big p, big q, t WHERE p.x = q.x');
  Run('SELECT count(*) AS n FROM big p, big q, big w WHERE p.x = 1');
  r := q.ExecSQL('SELECT p.x, q.x FROM big p, big q WHERE p.x < 7 AND q.x < 7');
  WriteLn('49 rows: ', q.getRecordCount(r), ' ', q.getError);
  q.ReleaseResultSet(r);
  r := q.ExecSQL('SELECT count(*) AS n FROM big p, big q, t');
  WriteLn('count: ', q.getRecordCount(r), ' row ', q.getFieldValue(r, 0, 0), ' ', q.getError);
  q.ReleaseResultSet(r);
  r := q.ExecSQL('SELECT count(*) AS n FROM big p, big q WHERE p.x = 99');
  WriteLn('count of none: ', q.getRecordCount(r), ' rows ', q.getError);
  q.ReleaseResultSet(r);
  q.Free;
end.
