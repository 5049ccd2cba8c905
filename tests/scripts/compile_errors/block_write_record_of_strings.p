{ A record holding a string holds a reference: its bytes in a file would
  come back as a dangling pointer. }
type
  TPerson = record
    age: Integer;
    name: string;
  end;
var
  f: File;
  p: TPerson;
  n: Integer;
begin
  AssignFile(f, 'x.bin');
  Rewrite(f, 1);
  BlockWrite(f, p, SizeOf(p), n);
end.
