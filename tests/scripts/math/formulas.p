{ Formulas, library mathematics, statistics and bit routines. }
uses math;
var
  x, y, rho, theta, s, c, m, sd: Extended; e: Longint; a, empty, one: TExtendedArray;
  b: Byte; w: Word; lw: LongWord; qw: QWord; i: Integer; rot: Boolean;

procedure Show(const What: String; v: Extended);
begin
  WriteLn(What, ' ', v);
end;

begin
  Show('FahrenheitCelsius(212)', FahrenheitCelsius(212));
  Show('FahrenheitCelsius(32)', FahrenheitCelsius(32));
  Show('CelsiusFahrenheit(100)', CelsiusFahrenheit(100));
  Show('BMIMetric(180, 81)', BMIMetric(180, 81));
  Show('BMIMetric(0, 81)', BMIMetric(0, 81));
  Show('BMIImperical(70, 154)', BMIImperical(70, 154));
  WriteLn('CircleArea(2) = 4 Pi ', CircleArea(2) = 4 * Pi);
  Show('Distance(0, 0, 3, 4)', Distance(0, 0, 3, 4));
  Show('Distance(1, 1, 1, 1)', Distance(1, 1, 1, 1));
  XY2Polar(0, -1, rho, theta); WriteLn('XY2Polar(0, -1) ', rho, ' ', theta = -PiOn2);
  XY2Polar(1, -1, rho, theta); WriteLn('XY2Polar(1, -1) ', Abs(theta - 7 * Pi / 4) < 1.0E-18);
  XY2Polar(-1, 0, rho, theta); WriteLn('XY2Polar(-1, 0) ', theta = Pi);
  XY2Polar(0, 0, rho, theta); WriteLn('XY2Polar(0, 0) ', rho, ' ', theta);
  Polar2XY(2, PiOn2, x, y); WriteLn('Polar2XY ', Abs(x) < 1.0E-18, ' ', y);
  x := 0.1; y := 0.1; WriteLn('SameFloat(0.1, 0.1) ', SameFloat(x, y));
  x := 1; y := 1 + 1.0E-18; WriteLn('SameFloat(1, 1 + 1E-18) ', SameFloat(x, y));
  WriteLn('FloatIsZero(0) ', FloatIsZero(0), ' FloatIsPositive(0) ', FloatIsPositive(0), ' FloatIsNegative(0) ',
          FloatIsNegative(0), ' FloatIsNegative(-1E-300) ', FloatIsNegative(-1.0E-300));
  Show('RadToDeg(Pi)', RadToDeg(Pi));
  Show('DegToGrad(90)', DegToGrad(90));
  Show('GradToDeg(100)', GradToDeg(100));
  WriteLn('CycleToRad(1) = TwoPi ', CycleToRad(1) = TwoPi, ' DegToRad(180) = Pi ', DegToRad(180) = Pi);
  Show('Sin(PiOn2)', Sin(PiOn2)); Show('Cos(0)', Cos(0)); Show('Tan(PiOn4)', Tan(PiOn4));
  Show('Cotan(PiOn4)', Cotan(PiOn4)); Show('Secant(0)', Secant(0)); Show('Cosecant(PiOn2)', Cosecant(PiOn2));
  WriteLn('ArcTan(1) = PiOn4 ', ArcTan(1) = PiOn4, ' ArcTan2(1, 0) = PiOn2 ', ArcTan2(1, 0) = PiOn2,
          ' ArcTan2(0, -1) = Pi ', ArcTan2(0, -1) = Pi, ' ArcSin(1) = PiOn2 ', ArcSin(1) = PiOn2, ' ArcCos(1) ', ArcCos(1));
  WriteLn('Exp(1) = MathE ', Exp(1) = MathE, ' Ln(MathE) ', Ln(MathE), ' Log10(1000) ', Log10(1000), ' Log2(8) ', Log2(8),
          ' LogN(2, 8) ', LogN(2, 8), ' LnXp1(0) ', LnXp1(0));
  WriteLn('Power(2, 10) ', Power(2, 10), ' Power(2, 0.5) = Sqrt2 ', Power(2, 0.5) = Sqrt2, ' IntPower(2, -1) ',
          IntPower(2, -1), ' LdExp(1.5, 3) ', LdExp(1.5, 3));
  Frexp(12, m, e); WriteLn('Frexp(12) ', m, ' ', e);
  WriteLn('Hypotenuse(3, 4) ', Hypotenuse(3, 4), ' CosH(0) ', CosH(0), ' TanH(0) ', TanH(0), ' ArcCosH(1) ', ArcCosH(1),
          ' ArcSinH(0) ', ArcSinH(0), ' ArcTanH(0) ', ArcTanH(0));
  x := SinCos(Pi / 6, s, c); WriteLn('SinCos ', x, ' ', s, ' ', Abs(c - Sqrt3 / 2) < 1.0E-18);
  a := [2, 4, 4, 4, 5, 5, 7, 9];
  x := 32; x := x / 7; y := Sqrt(x);
  WriteLn('Sum ', Sum(a), ' Mean ', Mean(a), ' Variance ', Variance(a) = x, ' StdDev ', StdDev(a) = y,
          ' PopAndVariance ', PopAndVariance(a), ' PopAndStdDev ', PopAndStdDev(a), ' TotalVariance ', TotalVariance(a),
          ' Norm ', Norm(a) = Sqrt(232));
  MeanAndStdDev(a, m, sd); WriteLn('MeanAndStdDev ', m, ' ', sd = y);
  empty := []; one := [3];
  WriteLn('Sum([]) ', Sum(empty), ' Norm([]) ', Norm(empty), ' Variance([3]) ', Variance(one), ' StdDev([3]) ', StdDev(one));
  WriteLn('HiOf8bit ', HiOf8bit($AB), ' LoOf8bit ', LoOf8bit($AB), ' Join8Bit ', Join8Bit($A, $B), ' Swap8Bit ', Swap8Bit($AB));
  rot := True;
  for i := 1 to 255 do begin b := i; if RotL8(b, 9) <> 0 then rot := False; end;
  WriteLn('RotL8(B, 9) = 0 for 1..255 ', rot, ' RotR8($01, 1) ', RotR8($01, 1), ' RotL16($8001, 1) ', RotL16($8001, 1));
  lw := $12345678; WriteLn('RotL32(X, 32) ', RotL32(lw, 32) = lw, ' RRot64(1, 1) ', RRot64(1, 1));
  WriteLn('Join16Bit ', Join16Bit($12, $34), ' Swap16Bit ', Swap16Bit($1234), ' Join32Bit ', Join32Bit(1, 2),
          ' Swap32Bit ', Swap32Bit($12345678) = $78563412);
  qw := $0102030405060708;
  WriteLn('Join64Bit ', Join64Bit(1, 2), ' Swap64Bit ', Swap64Bit(qw) = $0807060504030201);
  qw := $0000000100000002; WriteLn('HiOf64bit ', HiOf64bit(qw), ' LoOf64bit ', LoOf64bit(qw));
  w := $1234; WriteLn('HiOf16bit ', HiOf16bit(w), ' LoOf16bit ', LoOf16bit(w), ' HiOf32bit ', HiOf32bit(lw), ' LoOf32bit ', LoOf32bit(lw));
  b := 0; Set8Bit(b, 1, True); WriteLn('Set8Bit ', b, ' Get8Bit ', Get8Bit($FF, 1));
  lw := 0; Set32Bit(lw, 32, True); WriteLn('Set32Bit ', lw);
  w := $FFFF; Set16Bit(w, 16, False); WriteLn('Set16Bit ', w, ' Get16Bit ', Get16Bit(w, 16), ' Get32Bit ', Get32Bit(lw, 32));
  qw := 0; Set64Bit(qw, 64, True); WriteLn('Set64Bit ', qw, ' Get64Bit ', Get64Bit(qw, 64));
  b := 0; Write('HighestBitOn '); Write(HighestBitOn(b), ' '); b := 1; Write(HighestBitOn(b), ' ');
  b := 2; Write(HighestBitOn(b), ' '); b := 255; Write(HighestBitOn(b), ' '); b := 128; Write(HighestBitOn(b), ' ');
  w := 256; Write(HighestBitOn(w), ' '); lw := $80000000; Write(HighestBitOn(lw), ' ');
  qw := $8000000000000000; WriteLn(HighestBitOn(qw));
  WriteLn('GradToRad(200) near Pi ', Abs(GradToRad(200) - Pi) < 1.0E-18, ' RadToCycle(Pi) ', RadToCycle(Pi), ' RadToGrad(Pi) ', RadToGrad(Pi));
  w := $8001; lw := $80000001; qw := $8000000000000001;
  WriteLn('RotR16 ', RotR16(w, 1), ' RotR32 ', RotR32(lw, 1), ' LRot64 ', LRot64(qw, 1), ' RotL16(X, 16) ', RotL16(w, 16));
  WriteLn('Kila ', Kila, ' Heckto ', Heckto, ' Billion ', Billion, ' Sextillion ', Sextillion, ' Septillion ', Septillion,
          ' Exa ', Exa, ' ZeroValue ', ZeroValue);
end.
