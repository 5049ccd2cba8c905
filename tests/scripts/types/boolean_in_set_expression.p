{ A Boolean computed at run time (a comparison, an "and" of them) tested
  for membership in a set that is itself computed on the spot: the set's
  value lies above the Boolean's while the Boolean becomes the set's
  element, for every kind of set there is. }
type
  TBS = set of Boolean;
  TR = record s: set of Byte; b: TBS; end;
var
  k: Integer;
  a, b: TBS;
  c, d: set of Byte;
  arr: array[0..2] of set of Byte;
  r: TR;
function F: TBS;
begin
  Result := [True];
end;
function G: TR;
begin
  Result.s := [1, 200];
  Result.b := [False];
end;
procedure Show(const Name: string; Got: Boolean);
begin
  WriteLn(Name, ': ', Got);
end;
begin
  k := 1;
  a := []; b := [False]; c := [0]; d := [200];
  arr[1] := [1]; r.s := [1]; r.b := [True];
  Show('cmp in a+b', (k > 0) in (a + b));
  Show('cmp in a+b false', (k > 5) in (a + b));
  Show('cmp in c+d', (k > 0) in (c + d));
  Show('cmp in c+[1]', (k > 0) in (c + [1]));
  Show('and in a*b', ((k > 0) and (k < 3)) in (b * b));
  Show('cmp in b-[False]', (k = 1) in (b - [False]));
  Show('cmp in F+a', (k > 0) in (F + a));
  Show('cmp in F', (k > 0) in F);
  Show('cmp in arr', (k > 0) in arr[k]);
  Show('cmp in arr+c', (k > 0) in (arr[k] + c));
  Show('cmp in G.s', (k > 0) in G.s);
  Show('cmp in G.b', (k > 0) in G.b);
  Show('cmp in G.s+d', (k < 0) in (G.s + d));
  Show('cmp in r.b+b', (k < 0) in (r.b + b));
  if (k > 0) in (a + b) then WriteLn('wrong branch') else WriteLn('right branch');
  Show('nested', ((k > 0) in (a + b)) in ([False] + a));
end.
