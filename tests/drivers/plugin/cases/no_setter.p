uses foo;
var f: TFoo;
begin
  f.setSize(1);
end.
