{$EXTENDEDSYNTAX OFF}
var a: Int64;
begin
  if a = 1 do a := 2;
end.
