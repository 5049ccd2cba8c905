var a, b, c, d: Int32;
begin
  a := 1
  ;;
  if a = 1 then b := 2 else b := 3
  repeat c := c + 1; until c = 2
  ;;;;;;;;;;
  begin d := 4 end
  while d > 1 do d := d - 1
end.
