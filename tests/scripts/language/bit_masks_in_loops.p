program bit_masks_in_loops;
{ Masks and shifts of Integer locals and results by literals, run many
  times (as the machine runs them once a loop is warm): and, or and xor
  with a 64-bit literal give an Int64 of the sign-extended Integer; shl and
  shr give an Integer, the count taken modulo 32, shr filling with zeros. }
var
  seeds: array[0..5] of Integer = [0, 1, -1, 123456789, -2147483648, 2147483647];

function Mix(x: Integer; k: Integer): Int64;
var
  a, b, c: Int64;
  s: Integer;
  i: Integer;
begin
  Result := 0;
  for i := 1 to 3000 do
  begin
    a := x and $FF00FF;
    b := x or $F0F0F0F0F;
    c := x xor $FFFFFFFF;
    s := x shl 7;
    s := s xor (x shr 3);
    s := s + (x shl 33) + (x shr 32) + ((x + k) and 255);
    x := x shr 1;
    x := x and $7FFFFFFF;
    x := x or 1;
    x := x xor $55555555;
    Result := Result xor a xor b xor c xor s;
    Result := Result + i;
  end;
end;

var
  i: Integer;
begin
  for i := Low(seeds) to High(seeds) do
    WriteLn(seeds[i], ' ', Mix(seeds[i], i));
end.
