var a: array of AnsiString; i: Int32;
begin
  SetLength(a, 3);
  for i := 0 to 2 do a[i] := 's' + ToStr(i);
  Insert(a[2], a, 0); WriteLn(a);
  Insert(a[0], a, 4); WriteLn(a);
  Insert(a, a, 0); WriteLn(Length(a));
  SetLength(a, 1); WriteLn(a);
end.
