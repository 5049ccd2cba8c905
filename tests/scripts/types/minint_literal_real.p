{ The literal -9223372036854775808 is Low(Int64): as a real it is negative,
  wherever it turns into one, and as an integer it keeps its behaviour.
  A UInt64 constant of that value negates as a UInt64 variable does. }
const
  C: UInt64 = 9223372036854775808;
var
  d: Double;
  e: Extended;
  s: Single;
  i: Int64;
  u: UInt64;

function Half(x: Double): Double;
begin
  Result := x / 2;
end;

begin
  d := -9223372036854775808; WriteLn('Double   ', d);
  e := -9223372036854775808; WriteLn('Extended ', e);
  s := -9223372036854775808; WriteLn('Single   ', s);
  WriteLn('divided  ', -9223372036854775808 / 2);
  WriteLn('times    ', -9223372036854775808 * 1.5);
  WriteLn('plus     ', 0.5 + -9223372036854775808);
  WriteLn('param    ', Half(-9223372036854775808));
  WriteLn('same     ', d = Low(Int64), ' ', e = Low(Int64));
  WriteLn('positive ', 9223372036854775808 / 2);
  i := -9223372036854775808;
  u := -9223372036854775808;
  WriteLn('integers ', i, ' ', u, ' ', -9223372036854775808 + 1, ' ', -9223372036854775808 div 2, ' ',
          -9223372036854775808 < 0, ' ', -9223372036854775808 = Low(Int64));
  WriteLn('text     ', -9223372036854775808, ' ', IntToStr(-9223372036854775808));
  u := C;
  WriteLn('unsigned ', -C, ' ', -u, ' ', (-C) div 2, ' ', (-u) div 2, ' ', -C = -u);
end.
