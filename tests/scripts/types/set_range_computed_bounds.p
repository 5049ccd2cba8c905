{ A range in a set literal whose bounds are computed (a native's result,
  an element, a script function of Int64 or Integer, a character): the
  lower bound is kept while the upper one is computed, and a bound far
  outside the set is cut to it at once. }
type
  TSB = set of Byte;
  TSC = set of Char;
var
  s: TSB;
  cs: TSC;
  t: string;
  a: array of Integer;
  x: Integer;

function Big(n: Int64): Int64;
begin
  Result := n;
end;

function Small(n: Integer): Integer;
begin
  Result := n;
end;

function Stride: Int64;
begin
  Result := -1000000000000;
end;

begin
  t := 'hello';
  SetLength(a, 4);
  a[2] := 6;
  x := 2;
  s := [1..Length(t)];
  WriteLn('Length: ', s);
  s := [1..High(a)];
  WriteLn('High: ', s);
  s := [1..a[2]];
  WriteLn('element: ', s);
  s := [31..Big(36)];
  WriteLn('Int64 function: ', s);
  s := [Big(3)..Big(6), Small(9)..Small(11), 20];
  WriteLn('both computed: ', s);
  s := [Length(t)..7];
  WriteLn('lower computed: ', s);
  cs := ['a'..t[4]];
  WriteLn('character: ', cs);
  s := [7];
  WriteLn('in a sum: ', x in ([1..Length(t)] + s), ' ', 9 in ([1..Length(t)] + s));
  s := [1..(100 div Stride)];
  WriteLn('far below: ', s);
  s := [250..Big(1000000000000)];
  WriteLn('far above: ', s);
end.
