program mandel;
{ Mandelbrot set: 400 x 400 points, at most 100 iterations each; counts the
  points that stay inside.  Every operation is on Double variables, in the
  same order as the other versions, so the count is the same everywhere. }
var
  x, y, n, inside: Integer;
  size, width, height, xmin, ymin, limit, two: Double;
  cr, ci, zr, zi, zr2, zi2: Double;
begin
  size := 400.0;
  width := 3.0;
  height := 2.0;
  xmin := 2.0;
  ymin := 1.0;
  limit := 4.0;
  two := 2.0;
  inside := 0;
  for y := 0 to 399 do
  begin
    ci := y * height / size - ymin;
    for x := 0 to 399 do
    begin
      cr := x * width / size - xmin;
      zr := 0.0;
      zi := 0.0;
      n := 0;
      while n < 100 do
      begin
        zr2 := zr * zr;
        zi2 := zi * zi;
        if zr2 + zi2 > limit then
          Break;
        zi := two * zr * zi + ci;
        zr := zr2 - zi2 + cr;
        n := n + 1;
      end;
      if n = 100 then
        inside := inside + 1;
    end;
  end;
  WriteLn(IntToStr(inside));
end.
