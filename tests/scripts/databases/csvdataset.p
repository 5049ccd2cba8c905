// Delimited text files: names from the first line, a row appended and
// written back, the schema and record length settings, blank records.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Dump(var D: TDataset);
var i: longint; f: TField; line: string;
begin
  D.First;
  while not D.getEOF do begin
    line := '';
    for i := 0 to D.getFieldCount - 1 do begin
      f := D.getFields(i);
      if i > 0 then line := line + '|';
      line := line + f.getAsString;
    end;
    WriteLn('  ', line);
    D.Next;
  end;
end;

var c: TCSVDataset; s: TSDFDataset; ds: TDataset; f: TField; sl, sch: TStringList;
begin
  c.Init(nil);
  c.setFileName('people.csv');
  c.setFirstlineIsSchema(True);
  c.Open;
  f := c.getFields(2);
  WriteLn('fields: ', c.getFieldCount, ' third ', f.getFieldName);
  ds := c; Dump(ds);
  c.Append; c.SetFieldValues('Cy,"Paris, TX",plain'); c.Post;
  c.Close;
  c.Free;

  s.Init(nil);
  WriteLn('length: ', s.getDefaultRecordLength);
  try s.setDefaultRecordLength(-1); except Report; end;
  WriteLn('length: ', s.getDefaultRecordLength);
  sl.Init; sl.Add('X=3'); sl.Add('Y=4');
  s.setSchema(sl); sl.Free;
  sch := s.getSchema;
  Write(sch.getText);
  s.setFirstlineSchema(True);
  WriteLn('first line: ', s.getFirstlineSchema);
  s.Free;

  s.Init(nil);
  s.setFileName('blanks.csv');
  s.setFirstlineSchema(True);
  s.Open;
  WriteLn('with blanks: ', s.getRecordCount);
  s.RemoveBlankRecords;
  WriteLn('without: ', s.getRecordCount);
  ds := s; Dump(ds);
  s.Close;
  s.Free;
end.
