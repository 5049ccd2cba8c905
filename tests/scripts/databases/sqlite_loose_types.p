// SQLite keeps any value in any column: a column holding a value its
// declared type cannot take whole (text in an INTEGER column, a Julian day
// in a DATETIME one, text longer than a VARCHAR's length, an integer past
// 2^53 in a NUMERIC one, a number other than 0 and 1 in a BOOLEAN one) is
// read as text, each value as it is stored; the columns whose values fit
// keep their types.
uses databases;
var q: TSQL3Query; d: TDataset; f: TField; i: longint; sl: TStringList; line: string;
begin
  q.Init;
  q.setDatabaseName('l.db');
  q.setConnected(True);
  sl := q.getSQL;
  sl.setText('select * from t');
  q.ExecSQL;
  d := q.getDataset;
  for i := 0 to d.getFieldCount - 1 do begin
    f := d.getFields(i);
    WriteLn(f.getFieldName, ' ', Ord(f.getDataType), ' ', f.getSize);
  end;
  d.First;
  while not d.getEOF do begin
    line := '';
    for i := 0 to d.getFieldCount - 1 do begin
      f := d.getFields(i);
      if f.getIsNull then line := line + '<null>|' else line := line + f.getAsString + '|';
    end;
    WriteLn(line);
    d.Next;
  end;
  q.Free;
end.
