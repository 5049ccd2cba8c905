{ A Variant holds a reference too: a file's bytes read into it would make
  its type and pointer, which its release then follows. }
var
  f: File;
  v: Variant;
  n: Integer;
begin
  v := 1;
  AssignFile(f, 'x.bin');
  Reset(f, 1);
  BlockRead(f, v, 16, n);
end.
