// Locate and Lookup on a D field take a date as TDateTime (its time of day
// ignored) and as the field's own AsString text, besides yyyymmdd, with and
// without an index on the field, alone and with another field.  Text that
// is no date is refused.
uses databases, datetime, variants;
var z: TZivazadDataset; sch: TStringList; idx: TStrings; i: longint; dt: TDateTime; ds: TDataset;

procedure Probe(var D: TDataset; const Stage: string);
var f: TField;
begin
  Write(Stage, ':');
  Write(' date ', D.Locate('BORN', EncodeDate(2003, 3, 3), []), '@', D.getRecNo);
  Write(' noon ', D.Locate('BORN', EncodeDate(2005, 12, 31) + 0.5, []), '@', D.getRecNo);
  f := D.getFieldByName('BORN');
  D.First;
  Write(' text ', D.Locate('BORN', f.getAsString, []), '@', D.getRecNo);
  Write(' ymd ', D.Locate('BORN', '20030303', []), '@', D.getRecNo);
  Write(' absent ', D.Locate('BORN', EncodeDate(2004, 4, 4), []));
  Write(' pair ', D.Locate('NAME;BORN', VarArrayOf(['By', EncodeDate(2005, 12, 31)]), []), '@', D.getRecNo);
  WriteLn(' lookup ', VarToStr(D.Lookup('BORN', EncodeDate(2001, 1, 1), 'NAME')));
  try
    D.Locate('BORN', 'no date', []);
    WriteLn('  no date: found nothing');
  except
    WriteLn('  no date: ', Exception.Message);
  end;
end;

procedure Fill(var D: TDataset);
var f: TField;
begin
  for i := 1 to 3 do begin
    case i of
      1: dt := EncodeDate(2001, 1, 1);
      2: dt := EncodeDate(2005, 12, 31);
      3: dt := EncodeDate(2003, 3, 3);
    end;
    D.Append;
    f := D.getFieldByName('NAME'); f.setAsString(Chr(64 + i) + 'y');
    f := D.getFieldByName('BORN'); f.setAsDateTime(dt);
    D.Post;
  end;
end;

begin
  z.Init(nil);
  sch.Init; sch.Add('NAME,C,8,0'); sch.Add('BORN,D,8,0');
  z.CreateDBF('d.dbf', '', DBase3, sch);
  sch.Free;
  z.setFilename('d.dbf'); z.setExclusive(True); z.setActive(True);
  ds := z; Fill(ds);
  Probe(ds, 'natural');
  z.IndexOn('d.ndx', '', 'BORN', '', Duplicates, Ascending);
  idx := z.getIndexFiles; idx.Clear; idx.Add('d.ndx');
  z.setIndexTag('D');
  Probe(ds, 'index');
  z.Free;
end.
