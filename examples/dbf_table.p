program dbf_table;
{ A dBase table: create it, append records, build an index on a field,
  find a record through the index, and walk the table in index order. }
uses databases;

var
  z: TZivazadDataset;
  schema: TStringList;
  idx: TStrings;

{ A method is called on a variable: the field goes into one first. }
function Field(const Name: string): string;
var f: TField;
begin
  f := z.getFieldByName(Name);
  Result := Trim(f.getAsString);
end;

procedure Show;
begin
  WriteLn('  #', z.getRecNo, ' ', Field('NAME'), ', ', Field('CITY'), ', ', Field('AGE'));
end;

begin
  z.Init(nil);
  schema.Init;
  schema.Add('NAME,C,20,0');
  schema.Add('CITY,C,20,0');
  schema.Add('AGE,N,3,0');
  z.CreateDBF('people.dbf', '', DBase3, schema);
  schema.Free;

  z.setFilename('people.dbf');
  z.setExclusive(True);
  z.setActive(True);
  z.Append; z.SetFieldValues('Carl,Oslo,41'); z.Post;
  z.Append; z.SetFieldValues('Ann,Lyon,30'); z.Post;
  z.Append; z.SetFieldValues('Bea,Graz,25'); z.Post;
  z.Append; z.SetFieldValues('Dan,Bern,52'); z.Post;
  WriteLn(z.getRecordCount, ' records');

  z.IndexOn('people.ndx', '', 'NAME', '', Duplicates, Ascending);
  idx := z.getIndexFiles;
  idx.Add('people.ndx');
  z.setIndexTag('PEOPLE');

  WriteLn('in name order:');
  z.First;
  while not z.getEOF do
  begin
    Show;
    z.Next;
  end;

  WriteLn('find Bea: ', z.Find('Bea', True, False));
  Show;
  WriteLn('find Zoe: ', z.Find('Zoe', True, False));

  z.setIndexTag('');
  WriteLn('locate AGE = 52: ', z.Locate('AGE', 52, []));
  Show;
  z.Close;
  z.Free;
end.
