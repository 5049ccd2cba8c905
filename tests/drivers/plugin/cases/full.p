uses foo, foo;
var x: Integer;
    f: TFoo;
begin
  WriteLn(FooAdd(2,3));
  WriteLn(foo.FooAdd(4,5));
  FooSet(x);
  WriteLn(x);
  WriteLn(FooLen('abcd'), ' ', FooLen(''));
  WriteLn(Ord(fooGreen));
  WriteLn(f.getSize);
  WriteLn(FooHookCalls);
end.
