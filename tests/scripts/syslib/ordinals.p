var
  b: Byte; w: Word; si: SmallInt; l: LongInt; q: Int64;
  c: AnsiChar; bo: Boolean;
  u32: UInt32; i16: Int16; u64: UInt64;

procedure Suffix(v: Byte);
begin
  b := v;
  Write(OrdIndicator(b), ' ');
end;

begin
  Suffix(1); Suffix(2); Suffix(3); Suffix(4); Suffix(11);
  Suffix(12); Suffix(13); Suffix(22); Suffix(100); Suffix(101);
  WriteLn('');
  b := $AB; WriteLn(hi(b), ' ', lo(b));
  w := $1234; WriteLn(hi(w), ' ', lo(w));
  si := -2; WriteLn(hi(si), ' ', lo(si));
  l := $12345678; WriteLn(hi(l), ' ', lo(l));
  q := $123456789A; WriteLn(hi(q), ' ', lo(q));
  WriteLn(Chr(65));
  c := 'A'; WriteLn(Ord(c));
  bo := True; WriteLn(Ord(bo));
  u32 := $11223344; WriteLn(SwapEndian(u32));
  i16 := $0102; WriteLn(SwapEndian(i16));
  i16 := 384; WriteLn(SwapEndian(i16));
  u64 := $0102030405060708; WriteLn(SwapEndian(u64));
end.
