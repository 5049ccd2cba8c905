{ A statement whose ";" is missing before a call of WriteLn (a routine
  the compiler builds in) is refused at the call, as before any other
  routine. }
var
  x: Integer;
begin
  x := 1
  WriteLn(x);
end.
