{ A dynamic array holds a reference: raw bytes read into the variable
  itself would overwrite it (its first element is what takes them). }
var
  f: File;
  a: array of Byte;
  n: Integer;
begin
  SetLength(a, 100);
  AssignFile(f, 'x.bin');
  Reset(f, 1);
  BlockRead(f, a, 100, n);
end.
