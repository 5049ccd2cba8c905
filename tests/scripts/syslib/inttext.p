var
  i8: Int8; u8: UInt8; i16: Int16; u32: UInt32; i32: Int32; q: Int64; uq: UInt64; d: Int32;
begin
  i8 := -128; u32 := 4294967295;
  WriteLn(IntToStr(i8), ' ', IntToStr(u32));
  i32 := 4660; i8 := -1; i16 := $1234;
  WriteLn(IntToHex(i32), ' ', IntToHex(i8), ' ', IntToHex(i16));
  u8 := 255; i32 := 511; Write(IntToOct(u8), ' ', IntToOct(i32), ' ');
  i32 := 512; WriteLn(IntToOct(i32));
  u8 := 5; i8 := -1; i32 := 256;
  WriteLn(IntToBin(u8), ' ', IntToBin(i8), ' ', IntToBin(i32));
  q := 4660; WriteLn(IntToHex(q));
  q := -1; d := 1; WriteLn(IntToHex(q, d));
  uq := 255; d := 4; WriteLn(IntToHex(uq, d));
  q := 255; d := 0; WriteLn(IntToHex(q, d));
  q := -9223372036854775808; WriteLn(IntToOct(q), ' ', IntToBin(q));
  uq := 18446744073709551615; WriteLn(IntToOct(uq), ' ', IntToBin(uq), ' ', IntToStr(uq));
end.
