// A memo stream written to and freed after its table's data set was freed
// (the order in which a session's objects left alive go at its end): the
// stream writes nothing back and does not reach into the freed data set.
// What the record had before stays in the table.
uses databases;
var z: TZivazadDataset; sch: TStringList; g: TField; s: TStream; t: string;
begin
  z.Init(nil);
  sch.Init; sch.Add('NOTE,M,10,0');
  z.CreateDBF('m.dbf', '', DBase3, sch); sch.Free;
  z.setFilename('m.dbf'); z.setActive(True);
  z.Append; g := z.getFieldByName('NOTE'); g.setAsString('first'); z.Post;
  z.Edit;
  s := z.CreateBlobStream(g, bmWrite);
  t := 'second';
  WriteLn('written ', s.Write(t[1], Length(t)));
  z.Free;
  s.Free;
  z.Init(nil);
  z.setFilename('m.dbf'); z.setActive(True);
  g := z.getFieldByName('NOTE');
  WriteLn('memo ', g.getAsString);
  z.Free;
end.
