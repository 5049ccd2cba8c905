{ The math routines answer only for the floating-point errors of their own
  computation: an error that Double or Extended arithmetic raised before
  (and the script caught) leaves nothing that a later Sqrt, Ln or Exp
  reports.  A NaN argument gives a NaN without an error. }
uses math;
var x, y, z: Double; e, f: Extended; k: Integer;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName, ' ', Exception.Message);
end;

procedure Next;
var a, b, c: Extended;
begin
  e := 4;
  a := Sqrt(e);
  b := Ln(1);
  c := Exp(0);
  WriteLn('  then Sqrt(4) = ', a, ', Ln(1) = ', b, ', Exp(0) = ', c);
end;

begin
  x := 1.0E300; try y := x * x; WriteLn('no error'); except Report('Double overflow'); end; Next;
  x := 0; try y := x / x; WriteLn('no error'); except Report('Double 0 / 0'); end; Next;
  x := 1; z := 0; try y := x / z; WriteLn('no error'); except Report('Double 1 / 0'); end; Next;
  e := 1.0E4000; try f := e * e; WriteLn('no error'); except Report('Extended overflow'); end; Next;
  e := 0; try f := e / e; WriteLn('no error'); except Report('Extended 0 / 0'); end; Next;
  e := 1; f := 0; try f := e / f; WriteLn('no error'); except Report('Extended 1 / 0'); end; Next;
  e := 1.0E4000; try x := e; WriteLn('no error'); except Report('Double := 1E4000'); end; Next;
  x := NaN; try WriteLn(x < 1); except Report('NaN < 1'); end; Next;
  x := -1; try y := Sqrt(x); WriteLn('no error'); except Report('Sqrt(-1)'); end; Next;
  x := 0; try y := Ln(x); WriteLn('no error'); except Report('Ln(0)'); end; Next;
  x := 20000; try y := Exp(x); WriteLn('no error'); except Report('Exp(20000)'); end; Next;
  WriteLn('Sqrt(NaN) is a NaN ', IsNaN(Sqrt(NaN)), ', Ln(NaN) is a NaN ', IsNaN(Ln(NaN)));
  { Sqrt of Doubles, the result into a Double, many times over }
  y := 0;
  for k := 1 to 5000 do
  begin
    x := k;
    y := y + Sqrt(x * x) / k;
  end;
  WriteLn('sum ', y);
  try
    for k := 5 downto -5 do
    begin
      x := k;
      y := Sqrt(x);
    end;
    WriteLn('no error');
  except
    Report('Sqrt(-1) in a loop');
    WriteLn('  k = ', k);
  end;
end.
