{ Rounding, ranges, choice and integer formulas of the math unit. }
uses math;
var
  i: Integer; x, y: Extended; big: Int64; q, r: Word; lw, ld: LongWord; li, ldv: Longint; i32: int32; dw: Word;
  b1, b2, b3: Byte; vals: array of Extended; l1, l2, l3: Longint; i1, i2, i3: Int64;
begin
  vals := [2.5, 3.5, -2.5, -2.7, 2.7, 0.5, -0.5];
  for i := 0 to High(vals) do
    WriteLn(vals[i], ': Round ', Round(vals[i]), ' Trunc ', Trunc(vals[i]), ' Ceil ', Ceil(vals[i]),
            ' Floor ', Floor(vals[i]), ' Int ', Int(vals[i]), ' Frac ', Frac(vals[i]), ' Sign ', Sign(vals[i]));
  x := 3000000000.5; WriteLn('Ceil ', Ceil(x), ' Floor ', Floor(-x), ' Round ', Round(x), ' Trunc ', Trunc(-x));
  x := 1.2345; WriteLn('Round(1.2345, 2) exact ', Round(x, 2) = 1.23, ' ', Round(x, 2));
  x := 1234; WriteLn('Round(1234, -2) ', Round(x, -2));
  x := 1250; WriteLn('Round(1250, -2) ', Round(x, -2));
  x := 1350; WriteLn('Round(1350, -2) ', Round(x, -2));
  x := 0; WriteLn('Sign(0) ', Sign(x));
  l1 := 5; l2 := 10; l3 := 1; WriteLn('Ensurerange ', Ensurerange(l1, l2, l3));
  i1 := 0; i2 := 1; i3 := 10; WriteLn('Ensurerange ', Ensurerange(i1, i2, i3));
  i1 := 11; WriteLn('Ensurerange ', Ensurerange(i1, i2, i3));
  l1 := 0; l2 := 1; l3 := 10; WriteLn('Ensurerange ', Ensurerange(l1, l2, l3));
  b1 := 200; b2 := 100; b3 := 250; WriteLn('InRange bytes ', InRange(b1, b2, b3));
  l1 := 5; l2 := 5; l3 := 5; WriteLn('InRange 5 5 5 ', InRange(l1, l2, l3));
  l1 := -1; l2 := 0; l3 := 10; WriteLn('InRange -1 0 10 ', InRange(l1, l2, l3));
  x := 0.1; y := 0; WriteLn('iif through a Double differs from Tenth ', iif(True, x, y) <> Tenth);
  WriteLn('iif string ', iif(False, 'a', 'b'));
  big := -9223372036854775807 - 1; WriteLn('Abs(low Int64) ', Abs(big));
  big := 4294967296; WriteLn('Sqr(2^32) ', Sqr(big));
  x := 1.5; WriteLn('Sqr(1.5) ', Sqr(x));
  i32 := 17; dw := 5; DivMod(i32, dw, q, r); WriteLn('DivMod 17 5 ', q, ' ', r);
  lw := 100; ld := 7; DivMod(lw, ld, q, r); WriteLn('DivMod 100 7 ', q, ' ', r);
  li := 100000; ldv := 65537; DivMod(li, ldv, q, r); WriteLn('DivMod 100000 65537 ', q, ' ', r);
  lw := 4294967295; WriteLn('isPrime 0 1 2 9 2147483647 4294967291 4294967295: ', isPrime(0), ' ', isPrime(1), ' ',
    isPrime(2), ' ', isPrime(9), ' ', isPrime(2147483647), ' ', isPrime(4294967291), ' ', isPrime(lw));
  WriteLn('CalculateNextPrimeNumber ', CalculateNextPrimeNumber(3), ' ', CalculateNextPrimeNumber(13), ' ',
          CalculateNextPrimeNumber(1), ' ', CalculateNextPrimeNumber(-1));
  WriteLn('Euclidean ', Euclidean(12, 18), ' ', Euclidean(17, 5), ' ', Euclidean(7, 7), ' ', Euclidean(-4, 6));
  WriteLn('Cycle ', Cycle(1, 10), ' ', Cycle(5, 4), ' ', Cycle(3, 3));
  { Int and Frac at the edges: fractions of either sign, values past the
    Int64 range and past 2^63 with a half, the smallest magnitudes, a value
    that prints as 1, and the non-finite ones }
  vals := [-0.7, -0.3, 0.3, -1.0, 1.0e30, -1.0e30, 9.2233720368547758075e18, -1.0e-4000,
           0.99999999999999999, 4503599627370495.5, -4503599627370495.5];
  for i := 0 to High(vals) do
    WriteLn(vals[i], ': Int ', Int(vals[i]), ' Frac ', Frac(vals[i]), ' Int < 0 ', Int(vals[i]) < 0,
            ' Int + Frac = x ', Int(vals[i]) + Frac(vals[i]) = vals[i]);
  WriteLn('Int(NaN) is NaN ', IsNaN(Int(NaN)), ', Int(Inf) ', Int(Infinity), ', Int(-Inf) ', Int(NegInfinity));
end.
