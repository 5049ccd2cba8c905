{ An untyped buffer takes any variable that holds no reference: a record
  or static array holding a set, beside plain fields or other such records,
  is written by BlockWrite and read back by BlockRead as a bare set is, and
  so by a stream's Write and Read. }
uses streams;
type
  TColor = (cRed, cGreen, cBlue);
  TColors = set of TColor;
  TSmall = record n: Integer; s: TColors; end;
  TLarge = record c: Char; s: set of Byte; w: Word; end;
  TNested = record k: Integer; parts: array[1..2] of TSmall; end;
  TSets = array[0..2] of TColors;
var
  f: File;
  n: Integer;
  s, s2: TColors;
  a, a2: TSmall;
  l, l2: TLarge;
  x, x2: TNested;
  t, t2: TSets;
  M: TMemoryStream;

function ColorsText(c: TColors): string;
var k: TColor;
begin
  Result := '[';
  for k := cRed to cBlue do
    if k in c then Result := Result + IntToStr(Ord(k));
  Result := Result + ']';
end;

begin
  s := [cRed, cBlue];
  a.n := 7; a.s := [cGreen];
  l.c := 'L'; l.s := [0, 100, 255]; l.w := 65535;
  x.k := -1; x.parts[1] := a; x.parts[2].n := 9; x.parts[2].s := [cRed..cBlue];
  t[0] := []; t[1] := [cBlue]; t[2] := [cRed, cGreen];

  AssignFile(f, 'block_files_sets.bin');
  Rewrite(f, 1);
  BlockWrite(f, s, SizeOf(s), n); Write(n, ' ');
  BlockWrite(f, a, SizeOf(a), n); Write(n, ' ');
  BlockWrite(f, l, SizeOf(l), n); Write(n, ' ');
  BlockWrite(f, x, SizeOf(x), n); Write(n, ' ');
  BlockWrite(f, t, SizeOf(t), n); WriteLn(n);
  CloseFile(f);

  Reset(f, 1);
  WriteLn('file size ', FileSize(f));
  BlockRead(f, s2, SizeOf(s2), n);
  BlockRead(f, a2, SizeOf(a2), n);
  BlockRead(f, l2, SizeOf(l2), n);
  BlockRead(f, x2, SizeOf(x2), n);
  BlockRead(f, t2, SizeOf(t2), n);
  CloseFile(f);
  WriteLn('set ', ColorsText(s2), ' ', s2 = s);
  WriteLn('record ', a2.n, ' ', ColorsText(a2.s), ' ', a2 = a);
  WriteLn('large set ', l2.c, ' ', 100 in l2.s, ' ', 101 in l2.s, ' ', l2.w, ' ', l2.s = l.s);
  WriteLn('nested ', x2.k, ' ', x2.parts[1].n, ColorsText(x2.parts[1].s), ' ', x2.parts[2].n,
    ColorsText(x2.parts[2].s));
  WriteLn('array ', ColorsText(t2[0]), ColorsText(t2[1]), ColorsText(t2[2]));

  M.Init;
  M.Write(x, SizeOf(x));
  M.setPosition(0);
  FillChar(x2, SizeOf(x2), #0);
  WriteLn('stream ', M.Read(x2, SizeOf(x2)), ' ', x2.k, ' ', x2.parts[2].n, ColorsText(x2.parts[2].s));
  M.Free;
end.
