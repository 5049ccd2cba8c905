// Delete and Recall called while an edit is open give the edit up, as
// Cancel does: the unposted change reaches neither the table nor its
// index, and the record lock the edit took is released, so the next
// record can be edited. Shared (the default) and exclusive, with an NDX
// index open on the edited field.
uses databases;

var z: TZivazadDataset; f: TField;

procedure Walk(const Title: string);
var w: string;
begin
  w := '';
  z.First;
  while not z.getEOF do begin
    w := w + ' ' + f.getAsString;
    z.Next;
  end;
  WriteLn('  ', Title, ':', w);
end;

procedure Run(Excl: boolean);
var sch: TStringList; idx: TStrings; name: string;
begin
  if Excl then name := 'x' else name := 's';
  WriteLn(name, ':');
  z.Init(nil);
  sch.Init; sch.Add('NAME,C,8,0');
  z.CreateDBF(name + '.dbf', '', DBase3, sch); sch.Free;
  z.setFilename(name + '.dbf'); z.setExclusive(Excl); z.setActive(True);
  f := z.getFieldByName('NAME');
  z.Append; f.setAsString('ANN'); z.Post;
  z.Append; f.setAsString('BOB'); z.Post;
  z.Append; f.setAsString('CAT'); z.Post;
  z.Append; f.setAsString('DAN'); z.Post;
  z.IndexOn(name + '.ndx', '', 'NAME', '', Duplicates, Ascending);
  idx := z.getIndexFiles; idx.Add(name + '.ndx');
  z.setIndexTag(UpperCase(name));

  z.First;
  z.Edit; f.setAsString('ZED'); z.Delete;
  WriteLn('  delete from edit, now on ', f.getAsString, ', count ', z.getRecordCount);
  try
    z.Edit; f.setAsString('BEA'); z.Post;
    WriteLn('  next record edited');
  except
    WriteLn('  ', Exception.Message);
  end;
  Walk('after delete');

  z.Last;
  z.Edit; f.setAsString('ABE'); z.Recall;
  WriteLn('  recall from edit, on ', f.getAsString);
  try
    z.First; z.Edit; f.setAsString('BOB'); z.Post;
    WriteLn('  another record edited');
  except
    WriteLn('  ', Exception.Message);
  end;
  Walk('after recall');
  z.Close;
  z.setActive(True);
  f := z.getFieldByName('NAME');
  z.setIndexTag(UpperCase(name));
  Walk('reopened');
  z.Free;
end;

begin
  Run(False);
  Run(True);
end.
