{ Floating-point errors reach the script as exceptions; the next
  computation gives normal results. }
uses math;
var x, y: Extended; e: TExtendedArray; q, r: Word; z: Longint; l: Int64;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName, ' ', Ord(Exception.ExceptionType), ' ', Exception.Message);
end;

procedure Next;
begin
  x := 2;
  WriteLn('  then Sqrt(4) = ', Sqrt(x * x));
end;

begin
  x := -1; try y := Sqrt(x); WriteLn('no error'); except Report('Sqrt(-1)'); end; Next;
  x := -1; try y := Ln(x); WriteLn('no error'); except Report('Ln(-1)'); end; Next;
  x := 2; try y := ArcSin(x); WriteLn('no error'); except Report('ArcSin(2)'); end; Next;
  e := []; try y := Mean(e); WriteLn('no error'); except Report('Mean([])'); end; Next;
  x := 1.0E19; try l := Trunc(x); WriteLn('no error'); except Report('Trunc(1E19)'); end; Next;
  x := NaN; try l := Round(x); WriteLn('no error'); except Report('Round(NaN)'); end; Next;
  x := NaN; try y := Sign(x); WriteLn('no error'); except Report('Sign(NaN)'); end; Next;
  x := NaN; y := 0; try WriteLn(SameFloat(x, y)); except Report('SameFloat(NaN, 0)'); end; Next;
  try z := CalculateNextPrimeNumber(-5); WriteLn('no error'); except Report('CalculateNextPrimeNumber(-5)'); end; Next;
  x := 0; try y := Ln(x); WriteLn('no error'); except Report('Ln(0)'); end; Next;
  x := 0; try y := Log10(x); WriteLn('no error'); except Report('Log10(0)'); end; Next;
  x := 0; try y := Cotan(x); WriteLn('no error'); except Report('Cotan(0)'); end; Next;
  x := 0; try y := Cosecant(x); WriteLn('no error'); except Report('Cosecant(0)'); end; Next;
  x := Infinity; try y := Tan(x); WriteLn('no error'); except Report('Tan(Infinity)'); end; Next;
  x := NegInfinity; try y := Cotan(x); WriteLn('no error'); except Report('Cotan(NegInfinity)'); end; Next;
  e := [-4.0, 1.0]; try y := ArrayGeoAvg(e); WriteLn('no error'); except Report('ArrayGeoAvg([-4, 1])'); end; Next;
  e := [0.0, 5.0]; try y := ArrayGeoAvg(e); WriteLn('no error'); except Report('ArrayGeoAvg([0, 5])'); end; Next;
  e := [1.0E4000, 1.0E4000]; try y := ArrayGeoAvg(e); WriteLn('no error'); except Report('ArrayGeoAvg([1E4000, 1E4000])'); end; Next;
  x := 20000; try y := Exp(x); WriteLn('no error'); except Report('Exp(20000)'); end; Next;
  x := 10; y := 5000; try y := Power(x, y); WriteLn('no error'); except Report('Power(10, 5000)'); end; Next;
  x := 1.0E4000; try WriteLn(IsInfinite(x)); except Report('IsInfinite(1E4000)'); end; Next;
  try z := Euclidean(0, 5); WriteLn('no error'); except Report('Euclidean(0, 5)'); end; Next;
  z := 0; try DivMod(1, z, q, r); WriteLn('no error'); except Report('DivMod(1, 0)'); end; Next;
  x := -3000000000000000000000.0; try l := Floor(x); WriteLn('no error'); except Report('Floor(-3E21)'); end; Next;
  x := NaN; WriteLn('IsNaN(NaN) ', IsNaN(x));
  WriteLn('Sin(NaN) is a NaN ', IsNaN(Sin(x)));
  x := NegInfinity; WriteLn('Abs(NegInfinity) = Infinity ', Abs(x) = Infinity);
  WriteLn('IsInfinite(Infinity) ', IsInfinite(Infinity), ' IsZero(1E-17) ', IsZero(1.0E-17), ' IsZero(1E-15) ', IsZero(1.0E-15));
end.
