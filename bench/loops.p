program loops;
{ Nested counting loops: 3000 x 3000 iterations of (i*j) mod 7. }
var
  i, j: Integer;
  total: Int64;
begin
  total := 0;
  for i := 1 to 3000 do
    for j := 1 to 3000 do
      total := total + (i * j) mod 7;
  WriteLn(IntToStr(total));
end.
