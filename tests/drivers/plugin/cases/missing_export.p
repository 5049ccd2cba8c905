uses foo;
begin
  WriteLn('go');
end.
