var ss: string[10];
begin
  SetLength(ss, 20);
  WriteLn(ss);
end.
