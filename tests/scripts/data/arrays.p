var
  a, b: array of Int32;
  m: array of array of Int32;
  s: array[5..10] of Int32;
  i, v: Int32;
begin
  SetLength(a, 3); WriteLn(a);
  for i := 0 to High(a) do a[i] := i * i; WriteLn(a, ' ', Length(a), ' ', Low(a), ' ', High(a));
  b := a; SetLength(b, 5); b[0] := 99; WriteLn(a, ' ', b);
  v := 7; Insert(v, a, 1); WriteLn(a);
  Insert(b, a, 0); WriteLn(a); Delete(a, 0, 5); WriteLn(a);
  Insert(a, a, 1); WriteLn(a);
  Delete(a, 4, 100); WriteLn(Copy(a, 1, 2), ' ', Copy(a, 2), ' ', Copy(a, 9));
  SetLength(m, 2, 3); m[1][2] := 5; WriteLn(m);
  WriteLn(Length(s), ' ', Low(s), ' ', High(s)); s[9] := 1; s[10] := 2; WriteLn(Copy(s, 9));
  SetLength(a, 0); WriteLn(a, ' ', Length(a), ' ', High(a));
end.
