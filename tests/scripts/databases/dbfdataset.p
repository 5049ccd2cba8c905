// A DBF table from a script: create, open, append, schema, an NDX index and
// Find, Locate and LocateNext, RecNo, a memo, delete and pack.
uses databases;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message, ' (', Ord(Exception.ExceptionType), ')');
end;

procedure Row(var Z: TZivazadDataset);
var f, g: TField;
begin
  f := Z.getFields(0); g := Z.getFields(1);
  WriteLn('  #', Z.getRecNo, ' ', Trim(f.getAsString), ' ', g.getAsString);
end;

var
  z, z2: TZivazadDataset; sch: TStringList; d: TDataset; memo: TField; idx: TStrings; s, back: string; n: longint;
begin
  z.Init(nil);
  sch.Init;
  sch.Add('NAME,C,10,0'); sch.Add('AGE,N,3,0'); sch.Add('NOTE,M,10,0');
  WriteLn('created: ', z.CreateDBF('people.dbf', '', DBase3, sch));
  sch.Free;
  z.setFilename('people.dbf');
  z.setExclusive(True);
  z.setActive(True);
  z.Append; z.SetFieldValues('Carl,41'); z.Post;
  z.Append; z.SetFieldValues('Ann,30'); z.Post;
  z.Append; z.SetFieldValues('Bea,25'); z.Post;
  Write(z.GetSchema);
  try z.Find('Ann', True, False); except Report; end;
  z.IndexOn('people.ndx', '', 'NAME', '', Duplicates, Ascending);
  idx := z.getIndexFiles; idx.Add('people.ndx');
  z.setIndexTag('PEOPLE');
  WriteLn('Find: ', z.Find('Bea', True, False)); Row(z);
  z.setIndexTag('');
  WriteLn('Locate: ', z.Locate('AGE', 30, [])); Row(z);
  z.First;
  WriteLn('LocateNext: ', z.LocateNext('NAME', 'Bea', [])); Row(z);
  d := z;
  WriteLn('as TDataset: ', d.Locate('NAME', 'Carl', [])); Row(z);
  z.setRecNo(2); Row(z);

  memo := z.getFieldByName('NOTE');
  s := 'a memo of some words';
  z.Edit;
  z.SetBlob(memo, s, Length(s));
  z.Post;
  n := z.GetBlobSize(memo);
  SetLength(back, n);
  WriteLn('memo size ', n, ' read ', z.GetBlob(memo, @back[1]), ' "', back, '"');
  s := '';
  z.Edit;
  try z.SetBlob(memo, s, 3); except Report; end;
  try z.SetBlob(memo, s, -1); except Report; end;
  z.Cancel;
  try z.CopyRecordTo(z2); except Report; end;

  z.setRecNo(1);
  z.Delete;
  z.Pack;
  WriteLn('after pack: ', z.getRecordCount);
  z.Close;
  z.Free;
end.
