label again;
var
  n: Int32;
  p: Pointer;
begin
  n := 0;
again:
  n := n + 1;
  if n < 3 then goto again;
  WriteLn(n);
  n := 0;
p:
  n := n + 1;
  if n < 3 then goto p;
  WriteLn(n);
end.
