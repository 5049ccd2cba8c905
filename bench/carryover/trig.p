program trig;
{ a table of angles: sums of sines, cosines and arc tangents, a polar walk }
uses math, strings;
var
  i: Integer;
  a, s, c, t, x, y, r: Double;
begin
  s := 0.0; c := 0.0; t := 0.0;
  for i := 0 to 1999999 do
  begin
    a := i * 0.0001;
    s := s + Sin(a);
    c := c + Cos(a);
    t := t + ArcTan(a);
  end;
  WriteLn(Format('%.6f %.6f %.6f', [s, c, t]));
  x := 0.0; y := 0.0;
  for i := 1 to 500000 do
  begin
    r := Sqrt(i);
    x := x + r * Cos(i * 0.01);
    y := y + r * Sin(i * 0.01);
  end;
  WriteLn(Format('%.4f %.4f', [x, y]));
end.
