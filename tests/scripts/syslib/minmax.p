var
  a, b2: Int32; i8a, i8b: Int8; ua, ub: UInt32; qa, qb: UInt64;
  ba, br: TByteArray; wa, wr: TWordArray;
begin
  a := -3; Write(Odd(a), ' ');
  a := 4; Write(Odd(a), ' ');
  qa := 18446744073709551615; WriteLn(Odd(qa));
  a := -5; b2 := 3; WriteLn(Min(a, b2));
  i8a := -1; i8b := 1; WriteLn(Max(i8a, i8b));
  ua := $80000000; ub := 1; WriteLn(Min(ua, ub));
  qa := 18446744073709551615; qb := 1; WriteLn(Max(qa, qb));
  SetLength(ba, 0); br := MinAndMax(ba); WriteLn(Length(br), ' ', br[0], ' ', br[1]);
  SetLength(wa, 1); wa[0] := 65535; wr := MinAndMax(wa); WriteLn(wr[0], ' ', wr[1]);
  SetLength(ba, 3); ba[0] := 3; ba[1] := 1; ba[2] := 2; br := MinAndMax(ba); WriteLn(br[0], ' ', br[1]);
  SetLength(wa, 0); wr := MinAndMax(wa); WriteLn(wr[0], ' ', wr[1]);
end.
