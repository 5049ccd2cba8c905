// CopyRecordTo between tables of other record layouts: a long record into a
// short one, a short one into a long one, and a number lying where the
// target has a memo field; and between two tables of one layout, whose copy
// is the record itself with its own copy of the memo. The check reads the
// tables with python3's dbfread.
uses databases;

var
  wide, narrow, people, nums, twin: TZivazadDataset;
  memo: TField;
  s: string;

procedure Make(var Z: TZivazadDataset; const Name: string; const Fields: array of string);
var sch: TStringList; i: integer;
begin
  Z.Init(nil);
  sch.Init;
  for i := 0 to High(Fields) do sch.Add(Fields[i]);
  Z.CreateDBF(Name, '', DBase3, sch);
  sch.Free;
  Z.setFilename(Name);
  Z.setExclusive(True);
  Z.setActive(True);
end;

procedure Show(const Title: string; var Z: TZivazadDataset);
var i: integer; f: TField;
begin
  Write(Title, ': #', Z.getRecNo);
  for i := 0 to Z.getFieldCount - 1 do begin
    f := Z.getFields(i);
    Write(' [', Trim(f.getAsString), ']');
  end;
  WriteLn;
end;

begin
  Make(wide, 'wide.dbf', ['NAME,C,200,0', 'QTY,N,5,1']);
  Make(narrow, 'narrow.dbf', ['X,C,5,0']);
  Make(people, 'people.dbf', ['NAME,C,20,0', 'AGE,N,3,0', 'NOTE,M,10,0']);
  Make(nums, 'nums.dbf', ['S,C,23,0', 'V,N,10,0']);
  Make(twin, 'twin.dbf', ['NAME,C,20,0', 'AGE,N,3,0', 'NOTE,M,10,0']);

  people.Append; people.SetFieldValues('previous record,7'); people.Post;
  memo := people.getFieldByName('NOTE');
  s := 'the first memo';
  people.Edit; people.SetBlob(memo, s, Length(s)); people.Post;

  wide.Append; wide.SetFieldValues('hello world,2.5'); wide.Post;
  wide.CopyRecordTo(narrow);
  Show('wide into narrow', narrow);

  narrow.CopyRecordTo(people);
  Show('narrow into people', people);

  // V = 1 lies where people's NOTE is: it must not become memo block 1.
  nums.Append; nums.SetFieldValues('numbers,1'); nums.Post;
  nums.CopyRecordTo(people);
  Show('nums into people', people);

  people.setRecNo(1);
  people.CopyRecordTo(twin);
  Show('people into twin', twin);
  memo := twin.getFieldByName('NOTE');
  WriteLn('twin memo: ', memo.getAsString);

  wide.Free; narrow.Free; people.Free; nums.Free; twin.Free;
end.
