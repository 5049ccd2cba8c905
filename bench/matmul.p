program matmul;
{ Matrix multiplication: two SIZE x SIZE matrices of numbers, multiplied with
  the plain triple loop over dynamic arrays of rows. }
uses strings;

const
  SIZE = 320;

type
  TMatrix = array of array of Double;

function MakeMatrix(n, seed: Integer): TMatrix;
var
  i, j: Integer;
  tmp: Double;
begin
  tmp := 1.0 / n / n;
  SetLength(Result, n);
  for i := 0 to n - 1 do
  begin
    SetLength(Result[i], n);
    for j := 0 to n - 1 do
      Result[i][j] := tmp * (i - j + seed) * (i + j - seed);
  end;
end;

function Multiply(const a, b: TMatrix; n: Integer): TMatrix;
var
  i, j, k: Integer;
  s: Double;
begin
  SetLength(Result, n);
  for i := 0 to n - 1 do
  begin
    SetLength(Result[i], n);
    for j := 0 to n - 1 do
      Result[i][j] := 0.0;
  end;
  for i := 0 to n - 1 do
    for j := 0 to n - 1 do
    begin
      s := 0.0;
      for k := 0 to n - 1 do
        s := s + a[i][k] * b[k][j];
      Result[i][j] := s;
    end;
end;

var
  a, b, c: TMatrix;
  i: Integer;
  trace: Double;
begin
  a := MakeMatrix(SIZE, 1);
  b := MakeMatrix(SIZE, 2);
  c := Multiply(a, b, SIZE);
  trace := 0.0;
  for i := 0 to SIZE - 1 do
    trace := trace + c[i][i];
  WriteLn(Format('%.9f', [c[SIZE div 2][SIZE div 2]]));
  WriteLn(Format('%.9f', [trace]));
end.
