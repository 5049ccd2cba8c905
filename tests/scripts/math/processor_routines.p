{ Sin, Cos, ArcTan and Ln: ordinary values, arguments too large for the
  processor's own reduction, and the errors of infinities and NaNs. }
uses math, strings;
var x, y: Extended;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName, ' ', Exception.Message);
end;

begin
  WriteLn(Format('%.15f %.15f', [Sin(0.5), Cos(0.5)]));
  WriteLn(Format('%.15f %.15f', [Sin(-2.5), Cos(100.0)]));
  WriteLn(Format('%.15f %.15f %.15f', [ArcTan(1.0) * 4, ArcTan(-1.0E300), ArcTan(0.0)]));
  WriteLn(Format('%.15f %.15f %.15f', [Ln(10.0), Ln(1.0), Ln(1.0E-300)]));
  { far beyond 2^63: reduced, never handed back as it came }
  x := 1.0E30;
  WriteLn(Format('%.12f %.12f', [Sin(x), Cos(x)]));
  x := -1.0E22;
  WriteLn(Format('%.12f %.12f', [Sin(x), Cos(x)]));
  x := Infinity; try y := Sin(x); WriteLn('no error'); except Report('Sin(Inf)'); end;
  x := NegInfinity; try y := Cos(x); WriteLn('no error'); except Report('Cos(-Inf)'); end;
  x := NaN; try y := ArcTan(x); WriteLn('no error'); except Report('ArcTan(NaN)'); end;
  x := Infinity; WriteLn(Format('%.15f', [ArcTan(x) * 2]));
  x := Infinity; try y := Ln(x); WriteLn('no error ', y > 0); except Report('Ln(Inf)'); end;
  x := 4; WriteLn(Format('%.15f', [Sqrt(x) + Sin(0) + Ln(1)]));
end.
