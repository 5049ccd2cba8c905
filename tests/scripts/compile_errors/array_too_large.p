{ A static array whose size no 64-bit integer holds is refused at its
  declaration: wrapped, the size would give a small block that the index
  checks, which see the whole range, run past. }
type
  TBig = array[0..4611686018427387904] of Int64;
var
  a: TBig;
begin
  a[3] := 7;
  WriteLn(a[3]);
end.
