{ A set or record built from a bracket literal starts empty every time:
  the elements of an earlier literal, or the fields it gave, do not show
  through. }
type
  TR = record a: Integer; s: string; d: Double; end;
var
  s: set of 0..9;
  r: TR;
  i, j: Integer;
begin
  i := 2;
  j := 3;
  s := [i..j];
  WriteLn(2 in s, ' ', 3 in s);
  s := [j];
  WriteLn(2 in s, ' ', 3 in s);
  i := 3;
  s := [i..j];
  WriteLn(2 in s, ' ', 3 in s);
  r := [i, 'abc', 2.5];
  WriteLn(r.a, ' ', r.s, ' ', r.d);
  r := [i + 1];
  WriteLn(r.a, ' [', r.s, '] ', r.d);
  r := [i + 2, , 1.5];
  WriteLn(r.a, ' [', r.s, '] ', r.d);
end.
