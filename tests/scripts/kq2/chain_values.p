// Chain values: every stored form read back, in one script.
var
  x, f, n: Integer;
  b: Boolean;
  e: Extended;
  nm, s: String;
  d: Double;
  c: Char;
  w: Word;
  i8: ShortInt;
  cur: Currency;
  i64: Int64;
  lw: LongWord;
begin
  x := $04030201;
  Chain.Store('p', @x, 3);
  WriteLn(Chain.ReadLongint('p'));
  b := True;
  Chain.Store('b', b);
  WriteLn(Chain.ReadBoolean('b'));
  e := 1.5;
  Chain.Store('e', e);
  WriteLn(Chain.ReadExtended('e') = 1.5);
  f := 1065353216;
  Chain.Store('f', f);
  WriteLn(Chain.ReadSingle('f') = 1.0);
  WriteLn(Chain.ReadLongint('none'), ' ', Chain.ReadBoolean('none'), ' [', Chain.ReadString('none'), ']');
  n := 7;
  Chain.Store('n', n);
  WriteLn(Chain.VarExists('n'), ' ', Chain.VarExists('N'));
  nm := '123456789012345678901234567890123456789012345678901';
  Chain.Store(nm, n);
  WriteLn(Length(nm), ' ', Chain.VarExists(Copy(nm, 1, 50)), ' ', Chain.VarExists(nm));
  Chain.Store('e', '');
  WriteLn(Chain.VarExists('e'), ' [', Chain.ReadString('e'), ']');
  Chain.Release('zz');
  WriteLn(Chain.VarExists('n'));
  Chain.Release('n');
  WriteLn(Chain.VarExists('n'), ' ', Chain.VarExists('b'));
  Chain.Clear;
  WriteLn(Chain.VarExists('b'), ' ', Chain.VarExists('p'));
  // Retrieve and the other Read functions.
  d := 2.25; Chain.Store('d', d); d := 0; Chain.Retrieve('d', d); WriteLn(d = 2.25, ' ', Chain.ReadDouble('d') = 2.25);
  c := 'Q'; Chain.Store('c', c); c := ' '; Chain.Retrieve('c', c); WriteLn(c, Chain.ReadChar('c'));
  w := 65535; Chain.Store('w', w); WriteLn(Chain.ReadWord('w'), ' ', Chain.ReadSmallInt('w'));
  i8 := -3; Chain.Store('i8', i8); WriteLn(Chain.ReadShortInt('i8'), ' ', Chain.ReadByte('i8'));
  cur := 12.5; Chain.Store('cur', cur); WriteLn(Chain.ReadCurrency('cur') = 12.5);
  i64 := -5; Chain.Store('i64', i64); WriteLn(Chain.ReadLargeInt('i64'), ' ', Chain.ReadLargeWord('i64'));
  lw := 4000000000; Chain.Store('lw', lw); WriteLn(Chain.ReadLongWord('lw'), ' ', Chain.ReadLongint('lw'));
  s := 'hello'; Chain.Store('s', s); s := ''; Chain.Retrieve('s', s); WriteLn(s);
  // A short stored value is zero-filled; a missing one reads as zero.
  x := -1; Chain.Retrieve('c', x); WriteLn(x);
  x := 9; Chain.Retrieve('nothing', x); WriteLn(x);
  s := 'keep'; Chain.Retrieve('nothing', s); WriteLn('[', s, ']');
  WriteLn(Chain.ReadLargeInt('c'), ' ', Chain.ReadExtended('nothing') = 0);
end.
