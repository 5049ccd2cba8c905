uses foo;
var foo: Integer;
begin
  WriteLn('go');
end.
