uses foo;
begin
  WriteLn(FooAdd(2,3));
end.
