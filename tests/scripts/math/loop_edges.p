program loop_edges;
{ Integer, Double and Extended operations in globals, locals, temporaries,
  fields through var parameters and pointers, and array elements, run long
  enough that the machine takes its quick paths, then at the edges:
  overflow, division by zero, invalid operations, comparisons with a NaN.
  Each error is raised at its own line, as any single evaluation raises it. }
type
  TRec = record i: Integer; l: Int64; d: Double; e: Extended; end;
  PRec = ^TRec;
var
  gi, gk: Integer; gl: Int64; gd, gz, nan, inf: Double; gx: Extended;
  rec: TRec; p: PRec; arr: array of Double; iarr: array of Integer; k: Integer;
  bits: Int64; pd: ^Double; pb: Pointer;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName, ' ', Exception.Message, ' at line ', Exception.Line);
end;

procedure Warm;
var k, s: Integer;
begin
  s := 0;
  for k := 1 to 6000 do s := s + k;
  WriteLn('warm ', s);
end;

procedure Fields(var t: TRec; n: Integer);
var k: Integer; d: Double; l: Int64;
begin
  for k := 1 to n do
  begin
    t.i := t.i + k * 3 - (k div 2) + (k mod 7);
    t.l := t.l * 3 + t.i - k;
    t.d := t.d * 0.5 + t.i / 4 - k;
    t.e := t.e + t.d / 3;
    d := t.d * t.d - t.e;
    l := t.l div 5 - t.i mod 9;
    if (t.d < d) or (t.i >= k) and (t.l <> l) then t.i := t.i - 1;
    if t.e > t.d then t.l := t.l - l;
  end;
end;

function Mixed(n: Integer): Double;
var k, a: Integer; b: Int64; x, y: Double; e: Extended;
begin
  a := 7; b := 11; x := 0.25; y := -1.5; e := 2;
  for k := 1 to n do
  begin
    a := a * 31 + k;
    b := b + a - k * b div 3;
    x := x + a / 1000000 - k;
    y := -y * 0.75 + b mod 1000;
    e := e * 1.0001 + x / e;
    x := x - e + y * 2;
    if (a < b) = (x <= y) then a := -a;
    if k * 2 >= a then b := b - 1;
  end;
  Result := x + y + e + a + b;
end;

procedure Elements(n: Integer);
var k, j: Integer; s: Double;
begin
  SetLength(arr, 16); SetLength(iarr, 16);
  for k := 0 to 15 do begin arr[k] := k / 3; iarr[k] := k * k; end;
  s := 0;
  for k := 1 to n do
  begin
    j := k mod 16;
    arr[j] := arr[j] * 0.5 + arr[(j + 1) mod 16] - iarr[j] / 8;
    iarr[j] := iarr[j] + j - k mod 5;
    s := s + arr[j] * iarr[j];
    if arr[j] > s then s := s - arr[j];
  end;
  WriteLn('elements ', s, ' ', iarr[3], ' ', arr[5]);
end;

procedure Overflows;
var x, y, z: Double; e: Extended; k, m: Integer; l: Int64;
begin
  x := 1.5; z := 0;
  try for k := 1 to 400 do x := x * 1.0E10; WriteLn('no error'); except Report('Double overflow, local'); end;
  WriteLn('  x after ', k);
  gd := 3;
  try for k := 1 to 400 do gd := gd * gd; WriteLn('no error'); except Report('Double overflow, global'); end;
  rec.d := 2;
  try for k := 1 to 400 do p^.d := p^.d * p^.d + 1; WriteLn('no error'); except Report('Double overflow, field'); end;
  arr[3] := 5;
  try for k := 1 to 400 do arr[3] := arr[3] * arr[3]; WriteLn('no error'); except Report('Double overflow, element'); end;
  y := 1;
  try for k := 1 to 400 do begin x := k; y := x / (k - 300); end; WriteLn('no error'); except Report('Double division by zero'); end;
  WriteLn('  k ', k);
  try for k := 1 to 400 do begin x := k - 200; y := x / (k - 200); end; WriteLn('no error'); except Report('Double 0 / 0'); end;
  try for k := 1 to 400 do y := inf - inf * (k div 300); WriteLn('no error'); except Report('Infinity - infinity'); end;
  WriteLn('  inf + 1 = inf ', inf + 1 = inf, ', inf * 2 > 0 ', inf * 2 > 0);
  try for k := 1 to 400 do begin m := 300 - k; gi := 1000 div m; end; WriteLn('no error'); except Report('Integer division by zero'); end;
  try for k := 1 to 400 do begin m := 300 - k; gi := 1000 mod m; end; WriteLn('no error'); except Report('Integer remainder by zero'); end;
  l := -9223372036854775807 - 1;
  try for k := 1 to 400 do gl := l div (k - 301); WriteLn('no error'); except Report('Int64 minimum div -1'); end;
  e := 1.0E300;
  try for k := 1 to 400 do begin e := e * 10; x := e; end; WriteLn('no error'); except Report('Extended to Double overflow'); end;
  WriteLn('  k ', k);
  e := 0;
  try for k := 1 to 400 do x := 1.0 / (e * (k - 300)); WriteLn('no error'); except Report('Double / Extended zero'); end;
  try for k := 1 to 400 do if x < nan * k then WriteLn('less'); WriteLn('no error'); except Report('Double < NaN'); end;
  try for k := 1 to 400 do if nan = x then WriteLn('equal'); WriteLn('no error'); except Report('NaN = Double'); end;
  try for k := 1 to 400 do if k >= nan then WriteLn('at least'); WriteLn('no error'); except Report('Integer >= NaN'); end;
  try for k := 1 to 400 do begin e := k; if e > nan then WriteLn('more'); end; WriteLn('no error'); except Report('Extended > NaN'); end;
  try for k := 1 to 400 do x := nan + k; WriteLn('no error'); except Report('NaN + Integer'); end;
  try for k := 1 to 400 do begin e := nan; x := k; end; WriteLn('no error'); except Report('Extended := NaN'); end;
end;

begin
  Warm;
  pb := @bits; pd := pb;
  bits := $7FF8000000000000; nan := pd^;
  bits := $7FF0000000000000; inf := pd^;
  p := @rec;
  Fields(rec, 3000);
  WriteLn('fields ', rec.i, ' ', rec.l, ' ', rec.d, ' ', rec.e);
  WriteLn('mixed ', Mixed(3000));
  Elements(3000);
  gi := 5; gk := 3; gl := 1 shl 40; gz := 0;
  for k := 1 to 3000 do
  begin
    gi := gi * gk - k;
    gk := -gk;
    gl := gl - gi * k;
    gx := gx + gl / 7;
    gd := gx * 0.5 - gi;
  end;
  WriteLn('globals ', gi, ' ', gk, ' ', gl, ' ', gd);
  Overflows;
end.
