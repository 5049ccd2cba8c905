program simpson;
{ Numerical integration with the composite Simpson rule: six functions
  over their intervals, each with 10, 100, ..., STEPS_MAX subintervals,
  printed next to the exact value; then the arc length of a curve and a
  table of the error function. }
uses math, strings;

const
  STEPS_MAX = 100000;
  ERF_STEPS = 400000;

type
  TFunc = function(x: Double): Double;

function Gauss(x: Double): Double;
begin
  Result := Exp(-x * x);
end;

function LogOnePlus(x: Double): Double;
begin
  Result := Ln(1.0 + x);
end;

function QuarterCircle(x: Double): Double;
begin
  Result := 4.0 * Sqrt(1.0 - x * x);
end;

function PowerTwoAndHalf(x: Double): Double;
begin
  Result := Power(x, 2.5);
end;

function Lorentz(x: Double): Double;
begin
  Result := 4.0 / (1.0 + x * x);
end;

function DampedWave(x: Double): Double;
begin
  Result := Sin(x) * Exp(-0.5 * x);
end;

function ArcElement(x: Double): Double;
var
  d: Double;
begin
  { the curve y = x^1.5 / 3 + ln(x); its slope is sqrt(x) / 2 + 1 / x }
  d := Sqrt(x) / 2.0 + 1.0 / x;
  Result := Sqrt(1.0 + d * d);
end;

function Integrate(f: TFunc; a, b: Double; n: Integer): Double;
var
  h, s: Double;
  i: Integer;
begin
  h := (b - a) / n;
  s := f(a) + f(b);
  for i := 1 to n - 1 do
    if i mod 2 = 1 then
      s := s + 4.0 * f(a + i * h)
    else
      s := s + 2.0 * f(a + i * h);
  Result := s * h / 3.0;
end;

procedure Table(const name: string; f: TFunc; a, b, exact: Double);
var
  n: Integer;
  v: Double;
begin
  WriteLn(Format('%s on [%.2f, %.2f], exact %.12f', [name, a, b, exact]));
  n := 10;
  while n <= STEPS_MAX do
  begin
    v := Integrate(@f, a, b, n);
    WriteLn(Format('  n=%-7d %.12f  error %.3f ppb', [n, v, Abs(v - exact) / Abs(exact) * 1.0E9]));
    n := n * 10;
  end;
end;

var
  x: Double;
begin
  Table('exp(-x^2)', @Gauss, 0.0, 1.0, 0.746824132812427);
  Table('ln(1+x)', @LogOnePlus, 0.0, 1.0, 2.0 * Ln(2.0) - 1.0);
  Table('4 sqrt(1-x^2)', @QuarterCircle, 0.0, 1.0, Pi);
  Table('x^2.5', @PowerTwoAndHalf, 0.0, 2.0, Power(2.0, 3.5) / 3.5);
  Table('4/(1+x^2)', @Lorentz, 0.0, 1.0, Pi);
  Table('sin(x) exp(-x/2)', @DampedWave, 0.0, 3.0 * Pi, 0.8 * (1.0 + Exp(-1.5 * Pi)));
  WriteLn(Format('arc length on [1, 9]: %.9f', [Integrate(@ArcElement, 1.0, 9.0, STEPS_MAX)]));
  WriteLn('erf(x):');
  x := 0.25;
  while x <= 3.0 do
  begin
    WriteLn(Format('  %.2f %.10f', [x, 2.0 / Sqrt(Pi) * Integrate(@Gauss, 0.0, x, ERF_STEPS)]));
    x := x + 0.25;
  end;
end.
