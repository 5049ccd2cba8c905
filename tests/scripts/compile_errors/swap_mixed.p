var i: Int32; s: AnsiString;
begin
  i := 1; s := 'a';
  Swap(i, s);
end.
