// A delimited file has no widths: a value longer than its field's size
// (the default record length, 250 bytes, or a Schema width) is kept whole,
// read whole and written whole, in an appended record and in an edited
// one; the field's Size stays.  A cancelled long value leaves the record as
// it was, and a shorter value later replaces a long one.
uses databases, strings;
var c: TCSVDataset; f, g: TField; s: string; sl: TStringList;
begin
  c.Init(nil);
  c.setFileName('s.csv');
  c.setFirstlineIsSchema(True);
  c.Open;
  f := c.getFields(1);
  WriteLn('size ', f.getSize);
  s := StringOfChar('a', 249) + 'é';
  c.Append; c.SetFieldValues('2,' + s); c.Post;
  WriteLn('kept ', Length(f.getAsString), ' ', f.getAsString = s, ' size ', f.getSize);
  c.Append; c.SetFieldValues('3,' + StringOfChar('x', 300)); c.Post;
  c.Append; c.SetFieldValues('4,' + StringOfChar('z', 300)); c.Post;
  WriteLn('kept ', Length(f.getAsString));
  c.First;
  c.Edit; f.setAsString(StringOfChar('y', 400)); c.Cancel;
  WriteLn('cancelled: ', f.getAsString);
  c.Edit; f.setAsString(StringOfChar('w', 260)); c.Post;
  WriteLn('edited ', Length(f.getAsString));
  c.Next; c.Next;
  c.Edit; f.setAsString('short again'); c.Post;
  WriteLn('replaced: ', f.getAsString);
  { A filter compares the whole value, as Locate does. }
  c.Append; c.SetFieldValues('9,' + StringOfChar('q', 300)); c.Post;
  c.Append; c.SetFieldValues('10,' + StringOfChar('q', 250)); c.Post;
  c.setFilter('b = ''' + StringOfChar('q', 300) + '''');
  c.setFiltered(True);
  c.First;
  g := c.getFields(0);
  Write('filtered:');
  while not c.getEOF do begin Write(' ', g.getAsString); c.Next; end;
  WriteLn;
  c.setFiltered(False);
  c.Close;
  c.Free;

  sl.Init;
  sl.Add('CODE=2');
  sl.Add('NAME=3');
  c.Init(nil);
  c.setFileName('p.csv');
  c.setSchema(sl);
  c.Open;
  c.Append; c.SetFieldValues('C33,Alexander'); c.Post;
  f := c.getFields(0); g := c.getFields(1);
  WriteLn(f.getAsString, '|', g.getAsString, ' sizes ', f.getSize, ' ', g.getSize);
  c.Close;
  c.Free;
  sl.Free;
end.
