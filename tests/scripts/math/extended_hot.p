program extended_hot;
{ Real literals against integer expressions and Doubles, Doubles against
  the Extended results of math routines, and those Extended values rounded
  back to Double: in loops long enough for the machine's quick paths, then
  an overflow, a division by zero, an invalid operation and a NaN
  comparison met inside the same loops, raising at their lines. }
uses math, strings;

procedure Show;
begin
  WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
end;

{ A reciprocal of an integer expression, as the function's result. }
function Term(i, j: Integer): Double;
begin
  Result := 1.0 / ((i + j) * (i + j + 1) div 2 + i + 1);
end;

{ The sum of the terms of one row, over locals. }
function Row(i, n: Integer): Double;
var
  j: Integer;
  s: Double;
begin
  s := 0.0;
  for j := 0 to n - 1 do
    s := s + Term(i, j);
  Result := s;
end;

{ Literals with Doubles and integer locals, Doubles with Sqrt's results. }
procedure Mixed(n: Integer);
var
  i: Integer;
  x, y, z, d: Double;
begin
  x := 0.0; y := 0.0; z := 0.0;
  for i := 1 to n do
  begin
    d := i;
    x := x + 0.5 * d - d * 0.25 + 1.0 / i;
    y := y + d / Sqrt(d) - (d + 1) * 0.125;
    z := z + d * Sqrt(d + 3) / (2.0 * (d + 1)) - 3.0 / (i * 2);
  end;
  WriteLn(Format('%.6f %.6f %.6f', [x, y, z]));
end;

{ An operand that turns bad inside the loop. }
procedure Raises(which: Integer);
var
  i, k: Integer;
  x, c, big, bad: Double;
begin
  big := 1.0E300; bad := 0.0; c := 0.0; k := 1;
  for i := 1 to 4000 do
  begin
    if i = 4000 then
    begin
      if which = 1 then big := MaxDouble;
      if which = 2 then k := 0;
      if which = 3 then bad := NaN;
      if which = 4 then bad := NaN;
    end;
    x := i;
    if which = 1 then c := 4.0 * big - x
    else if which = 2 then c := c + 1.0 / (k * i)
    else if which = 3 then c := c + bad * 0.5
    else if x / Sqrt(x) > bad then c := c + 1;
  end;
  WriteLn(Format('%.3f', [c]));
end;

var
  i, n: Integer;
  total: Double;
begin
  n := 300;
  total := 0.0;
  for i := 0 to n - 1 do
    total := total + Row(i, n);
  WriteLn(Format('%.12f', [total]));
  Mixed(20000);
  for i := 1 to 4 do
    try
      Raises(i);
    except
      Show;
    end;
end.
