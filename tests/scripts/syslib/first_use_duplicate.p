// A global that takes a library routine's name is a duplicate, named or
// not before.
var
  LowerCase: Integer;
begin
  WriteLn(LowerCase);
end.
