// VAL() in a DBF filter: a character field's value is padded with blanks,
// which are no part of the number; text that is no Double (beyond its
// range, or no number at all) reads as 0.
uses databases;
var z: TZivazadDataset; sch: TStringList; f: TField;
begin
  z.Init(nil);
  sch.Init;
  sch.Add('NAME,C,10,0'); sch.Add('AGE,N,3,0');
  WriteLn('created: ', z.CreateDBF('t.dbf', '', DBase3, sch));
  sch.Free;
  z.setFilename('t.dbf'); z.setExclusive(True); z.setActive(True);
  z.Append; z.SetFieldValues('1e400,41'); z.Post;
  z.Append; z.SetFieldValues('12,30'); z.Post;
  z.Append; z.SetFieldValues('abc,25'); z.Post;
  z.setFilter('VAL(NAME) > 5'); z.setFiltered(True);
  z.First;
  while not z.getEOF do begin f := z.getFields(0); WriteLn(Trim(f.getAsString)); z.Next; end;
  z.setFilter('VAL(NAME) = 0');
  z.First;
  while not z.getEOF do begin f := z.getFields(0); WriteLn('zero: ', Trim(f.getAsString)); z.Next; end;
  z.Free;
end.
