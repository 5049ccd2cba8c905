program bits;
{ bit manipulation: popcount, bit reversal, xorshift generator, Gray codes }
var
  state: Int64;

function PopCount(x: Integer): Integer;
begin
  Result := 0;
  while x <> 0 do
  begin
    Result := Result + (x and 1);
    x := x shr 1;
  end;
end;

function Reverse16(x: Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 0 to 15 do
  begin
    Result := (Result shl 1) or (x and 1);
    x := x shr 1;
  end;
end;

function XorShift: Integer;
begin
  state := state xor ((state shl 13) and $FFFFFFFF);
  state := state xor (state shr 17);
  state := state xor ((state shl 5) and $FFFFFFFF);
  Result := state and $7FFFFFFF;
end;

var
  i, total, rev, gray, mix: Integer;
begin
  total := 0;
  for i := 0 to 999999 do
    total := total + PopCount(i);
  WriteLn('popcount total ', total);
  rev := 0;
  for i := 0 to 199999 do
    rev := (rev + Reverse16(i and $FFFF)) mod 1000003;
  WriteLn('reverse sum ', rev);
  gray := 0;
  for i := 0 to 999999 do
    gray := gray xor (i xor (i shr 1));
  WriteLn('gray xor ', gray);
  state := 2463534242;
  mix := 0;
  for i := 1 to 500000 do
    mix := (mix + XorShift mod 1000) mod 1000000007;
  WriteLn('xorshift mix ', mix);
end.
