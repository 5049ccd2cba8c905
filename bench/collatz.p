program collatz;
{ Collatz and friends: the longest Collatz chain below LIMIT (64-bit
  values), the sum of greatest common divisors over a square of pairs, and
  the sum of the digit sums of the cubes below CUBES. }
uses strings;

const
  LIMIT = 200000;
  PAIRS = 300;
  CUBES = 200000;

function CollatzLength(start: Int64): Integer;
var
  n: Int64;
  steps: Integer;
begin
  n := start;
  steps := 0;
  while n <> 1 do
  begin
    if n mod 2 = 0 then
      n := n div 2
    else
      n := 3 * n + 1;
    steps := steps + 1;
  end;
  Result := steps;
end;

function Gcd(a, b: Integer): Integer;
var
  t: Integer;
begin
  while b <> 0 do
  begin
    t := a mod b;
    a := b;
    b := t;
  end;
  Result := a;
end;

var
  i, j, steps, best, bestStart: Integer;
  total, digits, n: Int64;
begin
  best := 0;
  bestStart := 0;
  for i := 1 to LIMIT - 1 do
  begin
    steps := CollatzLength(i);
    if steps > best then
    begin
      best := steps;
      bestStart := i;
    end;
  end;
  WriteLn(Format('longest chain below %d: %d steps from %d', [LIMIT, best, bestStart]));

  total := 0;
  for i := 1 to PAIRS do
    for j := 1 to PAIRS do
      total := total + Gcd(i, j);
  WriteLn(Format('sum of gcd over %d x %d: %d', [PAIRS, PAIRS, total]));

  digits := 0;
  for i := 1 to CUBES - 1 do
  begin
    n := Int64(i) * i * i;
    while n > 0 do
    begin
      digits := digits + n mod 10;
      n := n div 10;
    end;
  end;
  WriteLn(Format('digit sum of cubes below %d: %d', [CUBES, digits]));
end.
