var i, s, t, z, a: Int64;
function Sq(x: Int64): Int64;
begin
  Result := x * x;
end;
begin
  while i < 4 do
  begin
    i := i + 1;
    s := s + Sq(i);
  end;
  case s of
    1..10: t := 1;
    30: t := 2;
  else
    t := 3;
  end;
  try
    a := 1 div z;
  except
    t := t * 10 + 4;
  finally
    t := t * 10 + 5;
  end;
end.
