program eigennorm;
{ eigenvalue norm: the largest eigenvalue of an infinite matrix, by the power
  method over vectors of N numbers. }
uses math, strings;

const
  N = 600;

type
  TVector = array of Double;

function A(i, j: Integer): Double;
begin
  Result := 1.0 / ((i + j) * (i + j + 1) div 2 + i + 1);
end;

procedure MultiplyAv(const v: TVector; var av: TVector);
var
  i, j: Integer;
  s: Double;
begin
  for i := 0 to N - 1 do
  begin
    s := 0.0;
    for j := 0 to N - 1 do
      s := s + A(i, j) * v[j];
    av[i] := s;
  end;
end;

procedure MultiplyAtv(const v: TVector; var atv: TVector);
var
  i, j: Integer;
  s: Double;
begin
  for i := 0 to N - 1 do
  begin
    s := 0.0;
    for j := 0 to N - 1 do
      s := s + A(j, i) * v[j];
    atv[i] := s;
  end;
end;

procedure MultiplyAtAv(const v: TVector; var atav, tmp: TVector);
begin
  MultiplyAv(v, tmp);
  MultiplyAtv(tmp, atav);
end;

var
  u, v, tmp: TVector;
  i: Integer;
  vbv, vv: Double;
begin
  SetLength(u, N);
  SetLength(v, N);
  SetLength(tmp, N);
  for i := 0 to N - 1 do
  begin
    u[i] := 1.0;
    v[i] := 0.0;
    tmp[i] := 0.0;
  end;
  for i := 1 to 10 do
  begin
    MultiplyAtAv(u, v, tmp);
    MultiplyAtAv(v, u, tmp);
  end;
  vbv := 0.0;
  vv := 0.0;
  for i := 0 to N - 1 do
  begin
    vbv := vbv + u[i] * v[i];
    vv := vv + v[i] * v[i];
  end;
  WriteLn(Format('%.9f', [Sqrt(vbv / vv)]));
end.
