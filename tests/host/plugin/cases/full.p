uses foo, foo;
var x: Integer;
    f: TFoo;
begin
  WriteLn(FooAdd(2,3));
  WriteLn(foo.FooAdd(4,5));
  FooSet(x);
  WriteLn(x);
  WriteLn(FooLen('abcd'), ' ', FooLen(''));
  WriteLn(Integer(fooGreen));  { Ord of an enumeration does not resolve yet }
  WriteLn(f.getSize);
  WriteLn(FooHookCalls);
end.
