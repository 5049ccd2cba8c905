// A value longer than a delimited field's size (its default record length,
// 250 bytes) is kept to whole characters: the file stays UTF-8 that any
// reader decodes.
uses databases, strings;
var c: TCSVDataset; f: TField; s: string;
begin
  c.Init(nil);
  c.setFileName('s.csv');
  c.setFirstlineIsSchema(True);
  c.Open;
  f := c.getFields(1);
  WriteLn('size ', f.getSize);
  s := StringOfChar('a', 249) + 'é';
  c.Append; c.SetFieldValues('2,' + s); c.Post;
  WriteLn('kept ', Length(f.getAsString), ' ', f.getAsString = StringOfChar('a', 249));
  c.Close;
  c.Free;
end.
