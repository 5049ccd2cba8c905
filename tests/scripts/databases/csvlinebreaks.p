// Quoted values holding line breaks (LF, CR LF, CR) are read whole, and a
// record appended and posted leaves the other records as they were; a file
// with an unterminated quote is refused and left untouched.
uses databases;

// The value with its line breaks and quotes made visible.
function Shown(const s: string): string;
var i: longint;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] = #13 then Result := Result + '<CR>'
    else if s[i] = #10 then Result := Result + '<LF>'
    else Result := Result + s[i];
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
      line := line + Shown(f.getAsString);
    end;
    WriteLn('  ', line);
    D.Next;
  end;
end;

var c: TCSVDataset; ds: TDataset;
begin
  c.Init(nil);
  c.setFileName('notes.csv');
  c.setFirstlineIsSchema(True);
  c.Open;
  WriteLn('records: ', c.getRecordCount);
  ds := c; Dump(ds);
  c.Append; c.SetFieldValues('4,after,plain'); c.Post;
  c.Close;
  c.Open;
  WriteLn('after append: ', c.getRecordCount);
  ds := c; Dump(ds);
  c.Close;
  c.Free;

  c.Init(nil);
  c.setFileName('broken.csv');
  c.setFirstlineIsSchema(True);
  try
    c.Open;
  except
    WriteLn('refused: ', Exception.ClassName, ': ', Exception.Message);
  end;
  WriteLn('active: ', c.getActive);
  c.Close;
  c.Free;
end.
