{ Untyped files and strings: BlockWrite of a string variable writes its
  characters (never past its length), BlockRead reads into them; raw
  buffers (a static array, a record of plain fields) keep their bytes. }
type
  TPoint3 = record x, y, z: Integer; end;
var
  f: File;
  s, t: string;
  n, k: Integer;
  b: array[0..3] of Byte;
  p, q: TPoint3;
begin
  AssignFile(f, 'block_files_strings.bin');
  Rewrite(f, 1);
  s := 'Hello, binary world! 0123456789';
  BlockWrite(f, s, Length(s), n);
  WriteLn('wrote ', n);
  BlockWrite(f, s, 100, n);
  WriteLn('asked 100, wrote ', n);
  t := '';
  BlockWrite(f, t, 5, n);
  WriteLn('empty string: wrote ', n);
  b[0] := 65; b[1] := 66; b[2] := 67; b[3] := 10;
  BlockWrite(f, b, 4, n);
  p.x := 1; p.y := -2; p.z := 300000;
  BlockWrite(f, p, SizeOf(p), n);
  WriteLn('record: wrote ', n);
  CloseFile(f);

  Reset(f, 1);
  WriteLn('size ', FileSize(f));
  t := '';
  BlockRead(f, t, 66, n);
  WriteLn('read ', n, ': ', Copy(t, 1, 31), ' | ', Copy(t, 63, 3));
  BlockRead(f, q, SizeOf(q), n);
  WriteLn('record: read ', n, ' ', q.x, ' ', q.y, ' ', q.z);
  CloseFile(f);

  { record size 4: a string of 10 characters holds two whole records }
  Rewrite(f, 4);
  s := '0123456789';
  BlockWrite(f, s, 3, n);
  WriteLn('records of 4: wrote ', n);
  CloseFile(f);
  Reset(f, 1);
  WriteLn('size ', FileSize(f));
  CloseFile(f);

  { Three records of 8 bytes and 3 bytes of a fourth cut short: the end
    of file comes after the third record, as FilePos and FileSize count. }
  Rewrite(f, 1);
  for n := 1 to 3 do
  begin
    p.x := n;
    p.y := n * 10;
    BlockWrite(f, p, 8, k);
  end;
  BlockWrite(f, s, 3, k);
  CloseFile(f);
  Reset(f, 8);
  WriteLn('records of 8: size ', FileSize(f));
  n := 0;
  while not EndOfFile(f) do
  begin
    BlockRead(f, q, 1, k);
    n := n + q.y;
    WriteLn('  read ', k, ': ', q.x, ' ', q.y, ' at ', FilePos(f));
  end;
  WriteLn('  total ', n, ', at the end: ', EndOfFile(f));
  CloseFile(f);
  EraseFile(f);
end.
