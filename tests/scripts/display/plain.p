uses crt;
begin
  WriteLn('a'#195#169#196);
end.
