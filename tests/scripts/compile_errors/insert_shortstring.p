var ss: ShortString;
begin
  ss := 'abc';
  Insert('x', ss);
  WriteLn(ss);
end.
