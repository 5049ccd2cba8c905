program double_locals_hot;
{ Double arithmetic, comparisons and copies between locals, var parameters,
  record fields through pointers and array elements, in loops long enough
  for the machine's quick paths; then an overflow, a division by zero, an
  invalid operation and a NaN comparison met inside the same loops raise as
  any single operation does, at their lines. }
uses math, strings;

type
  TVec = record
    x, y: Double;
  end;
  PVec = ^TVec;

var
  k: Integer;

procedure Show;
begin
  WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
end;

{ Locals and a var parameter: sums, differences, products, quotients,
  the four orderings and copies. }
procedure Locals(var acc: Double; n: Integer; last: Double);
var
  a, b, c, d: Double;
  i, lt, le, gt, ge: Integer;
begin
  a := 1.5; b := 0.25; lt := 0; le := 0; gt := 0; ge := 0;
  for i := 1 to n do
  begin
    c := a * b + a / b - (a - b);
    d := c;
    acc := acc + d / i;
    if a < c then lt := lt + 1;
    if c <= acc then le := le + 1;
    if acc > d then gt := gt + 1;
    if d >= a then ge := ge + 1;
    b := b + 0.5;
    if i = n then b := last;
  end;
  c := a / b;
  WriteLn(Format('%.6f %.6f %d %d %d %d', [acc, c, lt, le, gt, ge]));
end;

{ Fields through a pointer and elements of a dynamic array. }
procedure Fields(p: PVec; n: Integer; scale: Double);
var
  e: array of Double;
  i: Integer;
  s: Double;
begin
  SetLength(e, n);
  s := 0;
  for i := 0 to n - 1 do
  begin
    e[i] := i * 0.5;
    p^.x := p^.x + e[i] * p^.y;
    p^.y := p^.y * scale;
    if e[i] > p^.x then s := s + 1;
    if p^.y <= e[i] then s := s - e[i] / p^.y;
  end;
  WriteLn(Format('%.6f %.6f %.6f', [p^.x, p^.y, s]));
end;

{ An operation whose operand turns bad inside the loop. }
procedure Raises(which: Integer);
var
  a, b, c, z: Double;
  i: Integer;
begin
  a := 1.0; b := 3.0; z := 1.0; c := 0;
  for i := 1 to 4000 do
  begin
    if i = 4000 then
    begin
      if which = 1 then a := MaxDouble;
      if which = 2 then z := 0;
      if which = 3 then begin a := 0; z := 0; end;
      if which = 4 then b := NaN;
    end;
    if which = 1 then c := c + a * b
    else if which = 2 then c := c + b / z
    else if which = 3 then c := c + a / z
    else if b > a then c := c + 1;
  end;
  WriteLn(Format('%.3f', [c]));
end;

var
  v: TVec;
  acc: Double;
begin
  acc := 0;
  Locals(acc, 20000, 0.25);
  try
    Locals(acc, 30000, 0.0);
  except
    Show;
  end;
  v.x := 1; v.y := 2;
  Fields(@v, 20000, 0.99995);
  for k := 1 to 4 do
    try
      Raises(k);
    except
      Show;
    end;
end.
