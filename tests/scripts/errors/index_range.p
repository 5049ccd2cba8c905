var
  a: array[0..2] of Int32;
  i: Int32;
begin
  i := 5;
  a[i] := 1;
  WriteLn(a);
end.
