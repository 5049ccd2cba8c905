label l;
var n: Int32;
begin
  n := 0;
l:
  n := n + 1;
l:
  WriteLn(n);
end.
