// Writing a delimited file back keeps its header line as the file held it
// (a repeated or blank name is renamed only in the data set) and its own
// line end: CR LF, LF or CR.
uses databases;
var c: TCSVDataset; f: TField; names: array[0..2] of string; i, k: longint; line: string;
begin
  names[0] := 'crlf.csv'; names[1] := 'lf.csv'; names[2] := 'cr.csv';
  for i := 0 to 2 do begin
    c.Init(nil);
    c.setFileName(names[i]);
    c.setFirstlineIsSchema(True);
    c.Open;
    line := names[i] + ':';
    for k := 0 to c.getFieldCount - 1 do begin
      f := c.getFields(k);
      line := line + ' ' + f.getFieldName;
    end;
    WriteLn(line);
    c.Append; c.SetFieldValues('2,Bo,y,z'); c.Post;
    c.Close;
    c.Free;
  end;
end.
