type TS = array[0..1] of string;
  TR = record a: array[0..2] of Byte; n: Integer; end;
  TRA = array[0..2] of TR;
  TW = array[0..2] of Word;
function J(v: TS): string; begin Result := v[0] + '-' + v[1]; v[0] := 'zz'; end;
function JC(const v: TS): string; begin Result := v[1] + v[0]; end;
function RS(r: TR): Integer; begin Result := r.a[0] + r.a[1] + r.a[2] + r.n; end;
function RA(const x: TRA): Integer; begin Result := x[0].n + x[2].a[1]; end;
function Rot(v: TW): TW; begin Result := v; Result[0] := v[2]; end;
function Md(v: TW): Word; begin Result := v[1]; end;
var s: TS; r: TR; x: TRA; w, w2: TW;
begin
  s[0] := 'ab'; s[1] := 'cd';
  WriteLn(J(s), ' ', JC(s), ' ', s[0]);
  r.a[0] := 1; r.a[1] := 2; r.a[2] := 3; r.n := 10;
  WriteLn(RS(r));
  x[0].n := 5; x[2].a[1] := 6;
  WriteLn(RA(x));
  w[0] := 1; w[1] := 2; w[2] := 3;
  w2 := Rot(w);
  WriteLn(w2[0], w2[1], w2[2], ' ', w[0]);
  WriteLn(Md(Rot(w)) + Md(w));
end.
