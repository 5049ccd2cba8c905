// A text or blob value with a NUL byte in a CHAR or VARCHAR column is read
// whole: the column is read as a memo, as for a value longer than its
// length; a column whose values all fit keeps its string type and size.
uses databases;
var q: TSQL3Query; d: TDataset; f: TField; sl, hex: TStringList;
  names: array[0..3] of string; i, k: longint; s, h: string;
begin
  names[0] := 'note'; names[1] := 'c'; names[2] := 'code'; names[3] := 'v';
  q.Init;
  q.setDatabaseName('n.db');
  q.setConnected(True);
  sl := q.getSQL;
  sl.setText('select note, c, code, v from t order by id');
  q.ExecSQL;
  d := q.getDataset;
  hex.Init;
  for i := 0 to 3 do begin
    f := d.getFieldByName(names[i]);
    WriteLn(names[i], ': type ', Ord(f.getDataType), ' size ', f.getSize);
    d.First;
    while not d.getEOF do begin
      s := f.getAsString;
      h := '';
      for k := 1 to Length(s) do h := h + IntToHex(Ord(s[k]), 2);
      hex.Add(names[i] + ' ' + IntToStr(d.getRecNo) + ' ' + h);
      d.Next;
    end;
  end;
  hex.SaveToFile('hex.txt');
  hex.Free;
  q.Free;
end.
