program array_literal_index;
{ Elements of a dynamic array built from a literal with variable parts,
  read by index in the same routine; the array's storage is released once
  (under the sanitizer build a lost or doubled reference fails the test). }
var
  d, e: array of Integer;
  k, x: Integer;

procedure Local;
var
  a: array of Integer;
  i, n: Integer;
begin
  n := 3;
  a := [n, n + 1, n + 2];
  for i := 0 to High(a) do Write(a[i], ' ');
  WriteLn;
end;

begin
  k := 4;
  d := [1..k];
  WriteLn(d[0], ' ', d[3], ' ', Length(d));
  d := [1, k];
  x := d[1];
  WriteLn(x);
  e := d;
  d := [k, k, k];
  WriteLn(d[2], ' ', e[0], ' ', Length(e));
  Local;
end.
