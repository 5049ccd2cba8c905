var
  b: Byte; i8: Int8; w: Word; i: Int32; q: Int64;
  c: Char; bo: Boolean; cu: Currency; s: Single; d: Double;
  p: Pointer; st: Int64;
begin
  b := 255; Inc(b); WriteLn(b);
  i8 := 127; Inc(i8); WriteLn(i8);
  w := 0; Dec(w); WriteLn(w);
  i := 0; st := -5; Inc(i, st); WriteLn(i);
  q := 9223372036854775807; Inc(q); WriteLn(q);
  c := 'a'; st := 2; Inc(c, st); WriteLn(c);
  bo := False; Inc(bo, st); WriteLn(bo, ' ', Ord(bo));
  cu := 1.5; Dec(cu); WriteLn(cu);
  s := 1.5; Inc(s, st); WriteLn(s);
  d := 0.5; st := 3; Dec(d, st); WriteLn(d);
  p := Pointer(4096); st := 3; Inc(p, st); WriteLn(p);
end.
