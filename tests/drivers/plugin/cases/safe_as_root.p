uses foo;
begin
  WriteLn(FooAdd(20,22));
end.
