{ An overload is chosen by the call's own arguments, the same inside Trunc,
  Round, Sqrt, IntToStr, FloatToStr and Format, beside an integer operator
  and in Extended arithmetic: an Integer argument takes the integer overload
  of Abs, Sqr or a script's own set whatever the expression around the call
  expects.  The expected type still decides between overloads the arguments
  do not tell apart. }
uses math, strings;
var
  i, j: Integer; k: Int64; s: Single; d: Double; e: Extended; w: Word; Taken: String;

function Pick(x: Int64): Int64; overload;
begin
  Taken := Taken + 'int '; Result := x * 2;
end;

function Pick(x: Extended): Extended; overload;
begin
  Taken := Taken + 'float '; Result := x / 2;
end;

function Give: Int64; overload;
begin
  Result := 64;
end;

function Give: Integer; overload;
begin
  Result := 32;
end;

begin
  // Single arithmetic, as for the Integer itself: 8512811 / 1.9999999 is
  // 4256405.75 exactly, 4256406 in Single; 16777217 is 16777216 in Single,
  // 4097 * 4097 = 16785409 is 16785408.
  i := -8512811; j := 8512811; s := 1.9999999;
  WriteLn('Trunc(Abs(i) / s)        ', Trunc(Abs(i) / s), ' ', Trunc(j / s));
  i := -16777217; j := 16777217; s := 1;
  WriteLn('Round(Abs(i) * s)        ', Round(Abs(i) * s), ' ', Round(j * s));
  WriteLn('FloatToStr(Abs(i) * s)   ', FloatToStr(Abs(i) * s), ' ', FloatToStr(j * s));
  i := -4097; j := 4097;
  WriteLn('Trunc(Sqr(i) * s)        ', Trunc(Sqr(i) * s), ' ', Trunc(j * j * s));
  // Integer operators on the integer result.
  i := -7; e := 1.5; d := 2.5; w := 9; k := -7;
  WriteLn('e * (Abs(i) mod 4)       ', e * (Abs(i) mod 4));
  WriteLn('e * (Sqr(i) mod 10)      ', e * (Sqr(i) mod 10));
  WriteLn('d * (Sqr(i) mod 10)      ', d * (Sqr(i) mod 10));
  e := Abs(i) div 2; WriteLn('e := Abs(i) div 2        ', e);
  e := Sqr(i) shr 1; WriteLn('e := Sqr(i) shr 1        ', e);
  WriteLn('Sqrt(Sqr(i) div 2)       ', Sqrt(Sqr(i) div 2));
  WriteLn('Trunc(Abs(i) shl 1)      ', Trunc(Abs(i) shl 1));
  WriteLn('Round(Sqr(i) and 7)      ', Round(Sqr(i) and 7));
  WriteLn('Trunc(Abs(k) xor 2)      ', Trunc(Abs(k) xor 2));
  WriteLn('IntToStr(Abs(i) mod 4 + Sqr(w)) ', IntToStr(Abs(i) mod 4 + Sqr(w)));
  WriteLn('FloatToStr(Abs(i) div 2 / 4)    ', FloatToStr(Abs(i) div 2 / 4));
  WriteLn('Format                   ', Format('%d %d %.1f', [Abs(i) mod 4, Sqr(w) div 2, Abs(i) / 2]));
  e := 3;
  WriteLn('e * (Max(Abs(i), 5) mod 3) ', e * (Max(Abs(i), 5) mod 3));
  // A script's own set.
  i := -7; j := 11; e := 3; d := 2.5;
  Taken := ''; e := Pick(i); WriteLn('e := Pick(i)             ', Taken, e);
  Taken := ''; k := Trunc(Pick(i)); WriteLn('Trunc(Pick(i))           ', Taken, k);
  Taken := ''; e := e * Pick(j); WriteLn('e * Pick(j)              ', Taken, e);
  Taken := ''; e := Pick(e); WriteLn('e := Pick(e)             ', Taken, e);
  Taken := ''; e := Pick(d); WriteLn('e := Pick(d)             ', Taken, e);
  // Arguments alike: the expected type decides.
  k := Give; i := Give; e := Give;
  WriteLn('Give by result           ', k, ' ', i, ' ', e);
end.
