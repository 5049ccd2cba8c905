{ Records padded by an alignment directive that hold a union: the union's
  overlapping members must not hide the record's gaps, so two records whose
  fields are equal compare equal even when the bytes between the fields
  differ (left from an earlier value, or not copied by a by-value argument).
  The layout stays as declared. }
{$A2}
type
  TU = union i: Integer; w: Word; end;
  TU8 = union w: Word; q: Int64; end;
  { gaps 1 + 1 against the union's 2: 8 bytes }
  TR8 = record b: Byte; u: TU; c: Byte; end;
  { the same with a Word after it: 10 bytes }
  TR10 = record b: Byte; u: TU; c: Byte; d: Word; end;
  { gaps 1 + 1 against the union's 2: 16 bytes }
  TR16 = record b: Byte; u: TU8; c: Byte; n: Integer; end;
  { a gapless record around one that hides its gaps }
  TOuter = record k: Word; r: TR10; end;
var
  x8, y8: TR8;
  x10, y10: TR10;
  x16, y16: TR16;
  xo, yo: TOuter;

procedure ByValue10(r: TR10);
begin
  WriteLn('by value 10: ', r.b, ' ', r.u.i, ' ', r.c, ' ', r.d, ' ', y10 = r, ' ', r <> y10);
end;

procedure ByValue16(r: TR16);
begin
  WriteLn('by value 16: ', r.b, ' ', r.u.q, ' ', r.c, ' ', r.n, ' ', y16 = r, ' ', r <> y16);
end;

procedure ByValueOuter(r: TOuter);
begin
  WriteLn('by value outer: ', r.k, ' ', r.r.d, ' ', yo = r);
end;

begin
  WriteLn('sizes: ', SizeOf(TR8), ' ', SizeOf(TR10), ' ', SizeOf(TR16), ' ', SizeOf(TOuter));
  WriteLn('offsets: ', NativeInt(@x10.u) - NativeInt(@x10), ' ', NativeInt(@x10.c) - NativeInt(@x10), ' ',
    NativeInt(@x10.d) - NativeInt(@x10), ' ', NativeInt(@x16.n) - NativeInt(@x16), ' ',
    NativeInt(@xo.r) - NativeInt(@xo));

  FillChar(x8, SizeOf(x8), #$AA);
  FillChar(x10, SizeOf(x10), #$AA);
  FillChar(x16, SizeOf(x16), #$AA);
  FillChar(xo, SizeOf(xo), #$AA);
  x8.b := 1; x8.u.i := 2; x8.c := 3;
  y8.b := 1; y8.u.i := 2; y8.c := 3;
  x10.b := 1; x10.u.i := 2; x10.c := 3; x10.d := 4;
  y10.b := 1; y10.u.i := 2; y10.c := 3; y10.d := 4;
  x16.b := 1; x16.u.q := 2; x16.c := 3; x16.n := 4;
  y16.b := 1; y16.u.q := 2; y16.c := 3; y16.n := 4;
  xo.k := 5; xo.r.b := 1; xo.r.u.i := 2; xo.r.c := 3; xo.r.d := 4;
  yo.k := 5; yo.r := y10;
  WriteLn('equal fields, other gaps: ', x8 = y8, ' ', x10 = y10, ' ', x16 = y16, ' ', xo = yo);
  WriteLn('not equal: ', x8 <> y8, ' ', x10 <> y10, ' ', x16 <> y16, ' ', xo <> yo);

  ByValue10(y10);
  ByValue10(x10);
  ByValue16(y16);
  ByValue16(x16);
  ByValueOuter(xo);

  x8.c := 9; x10.d := 9; x16.n := 9; xo.r.u.w := 9;
  WriteLn('one field differs: ', x8 = y8, ' ', x10 = y10, ' ', x16 = y16, ' ', xo = yo);
end.
