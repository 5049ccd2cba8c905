program hot_loop_edges;
{ Integer and Double operations run often enough in loops and calls that the
  machine takes its quick paths, then at the edges of their ranges: the
  results and the errors are those of any single evaluation. }
var
  i, k, n, m: Integer;
  total: Int64;
  x, y, z, big, zero: Double;

function Wrap(a, b: Integer): Integer;
begin
  Result := a + b;
end;

function ModSum(d: Integer): Integer;
var
  j, s: Integer;
begin
  s := 0;
  for j := 1 to 3000 do
    s := s + j mod d;
  Result := s;
end;

function Grow(start, factor: Double): Double;
var
  j: Integer;
begin
  Result := start;
  for j := 1 to 3000 do
    Result := Result * factor;
end;

begin
  { Int32 arithmetic wraps where the result is Int32, widens where Int64 }
  n := 2147483600;
  total := 0;
  for i := 1 to 3000 do
  begin
    k := n + i;
    m := i * 1000000;
    total := total + k;
  end;
  WriteLn(k, ' ', m, ' ', total);
  WriteLn(Wrap(2147483647, 1), ' ', Wrap(-2147483647, -2));
  i := -5;
  k := 3;
  WriteLn(i mod k, ' ', i div k, ' ', -2147483647 - 1 < i, ' ', i <= -5, ' ', i >= -4);
  { division by zero after thousands of good divisions }
  WriteLn(ModSum(7));
  try
    WriteLn(ModSum(0));
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
  end;
  { Double overflow, infinities and NaN }
  WriteLn(Grow(1.0, 1.0001) > 1.0);
  try
    WriteLn(Grow(1.0, 10.0));
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
  end;
  zero := 0.0;
  big := 1.0E308;
  x := 0.0;
  for i := 1 to 3000 do
    x := x + 0.5;
  WriteLn(x);
  try
    y := big * 10.0;
    WriteLn(y);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
  end;
  try
    z := zero / zero;
    WriteLn(z > x);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
  end;
end.
