label again;
var n, m, k: Int32;

procedure Run;
var p, p2: Pointer;
begin
  p:
  m := m + 1;
  if m < 3 then goto p;
  repeat
    k := k + 1;
    if k = 2 then
      try
        goto p2;
      finally
        k := k * 10;
      end;
  p2:
  until k >= 20
end;

begin
  again:
  n := n + 1;
  if n < 3 then goto again;
  Run
end.
