// A Schema width sizes a delimited field but never cuts a value the file
// holds: a longer value reads whole, and appending a record writes every
// other record back as it was.
uses databases;

var c: TCSVDataset; sl: TStringList; a, b: TField;
begin
  sl.Init;
  sl.Add('CODE=3');
  sl.Add('NAME=5');
  c.Init(nil);
  c.setFileName('people.csv');
  c.setSchema(sl);
  c.Open;
  a := c.getFields(0); b := c.getFields(1);
  WriteLn('CODE size: ', a.getSize, ', NAME size: ', b.getSize);
  c.First;
  while not c.getEOF do begin
    WriteLn(a.getAsString, '|', b.getAsString);
    c.Next;
  end;
  c.Append; c.SetFieldValues('9,Ann'); c.Post;
  c.Close;
  c.Free;
  sl.Free;
end.
