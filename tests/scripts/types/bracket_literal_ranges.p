program bracket_literal_ranges;
{ Ranges in bracket literals keep 64-bit values; literals fill sets of a
  subrange, records (missing fields at their defaults) and dynamic arrays
  from a range with a variable or computed end. }
type
  TA = array of Int64;
  TSmall = 0..10;
  TSet = set of TSmall;
  TR = record a, b, c: Integer; end;
var
  a: TA;
  b: array[0..2] of Int64;
  n: Int64;
  k: Integer;
  s: TSet;
  r: TR;
  d: array of Integer;
begin
  a := [3000000000..3000000002];
  WriteLn(Length(a), ' ', a[0], ' ', a[2]);
  b := [3000000000..3000000002];
  WriteLn(b[0], ' ', b[2]);
  n := 3000000001;
  if n in [3000000000..3000000002] then WriteLn('in');
  a := [-3000000002..-3000000000];
  WriteLn(Length(a), ' ', a[0], ' ', a[2]);
  s := [1..3];
  for k := 0 to 10 do if k in s then Write(k, ' ');
  WriteLn;
  r.c := 9;
  r := [1, 2];
  WriteLn(r.a, ' ', r.b, ' ', r.c);
  k := 4;
  d := [1..k];
  WriteLn(Length(d), ' ', d[0], ' ', d[3]);
  { computed ends: an expression, a call, an empty range }
  d := [k - 1..k + 1, 0, Succ(k)..k * 2];
  for n in d do Write(n, ' ');
  WriteLn;
  d := [k..k - 5];
  WriteLn(Length(d));
end.
