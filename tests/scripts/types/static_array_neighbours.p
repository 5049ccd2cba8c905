{ Static arrays and records holding them, passed by value and as const,
  copied through function results and into open-array literals: every
  size, alone and after other fields or parameters, keeps its bytes and
  moves none into its neighbours. }
type
  T1 = array[1..1] of Char;
  T2 = array[1..2] of Char;
  T3 = array[1..3] of Char;
  T4 = array[0..3] of Byte;
  T8 = array[1..8] of Byte;
  TW = array[1..2] of Word;
  TS = array[1..2] of string;
  TM = array[1..2] of array[1..2] of Byte;
  TR = record code: Byte; count: Integer; tag: T2; end;
  TQ = record n: Integer; b: T8; end;
  TP = record lead: T4; inner: record pair: array[0..1] of Byte; k: Integer; end; tail: T1; end;
  TN = record id: Word; names: TS; m: TM; end;

procedure Arrays(a1: T1; n: Integer; a2: T2; const a3: T3; a4: T4; m: Integer; a8: T8; w: TW; mm: TM; s: TS);
var i: Integer;
begin
  Write(a1[1], ' ', n, ' ', a2[1], a2[2], ' ', a3[1], a3[2], a3[3], ' ');
  for i := 0 to 3 do Write(a4[i]);
  Write(' ', m, ' ');
  for i := 1 to 8 do Write(a8[i]);
  WriteLn(' ', w[1], ' ', w[2], ' ', mm[1][2], mm[2][1], ' ', s[1], s[2]);
end;

procedure Records(r: TR; const q: TQ; p: TP; x: TN);
begin
  WriteLn(r.code, ' ', r.count, ' ', r.tag[1], r.tag[2]);
  WriteLn(q.n, ' ', q.b[1], q.b[8]);
  WriteLn(p.lead[0], p.lead[3], ' ', p.inner.pair[0], p.inner.pair[1], ' ', p.inner.k, ' ', p.tail[1]);
  WriteLn(x.id, ' ', x.names[1], x.names[2], ' ', x.m[2][2]);
end;

function SameR(r: TR): TR;
begin
  Result := r;
end;

function SameA(a: T4): T4;
begin
  Result := a;
end;

var
  a1: T1; a2: T2; a3: T3; a4: T4; a8: T8; w: TW; mm: TM; s: TS;
  r, r2: TR; q: TQ; p: TP; x: TN;
  rs: array of TR;
  i: Integer;
begin
  a1[1] := 'z'; a2[1] := 'o'; a2[2] := 'k'; a3[1] := 'a'; a3[2] := 'b'; a3[3] := 'c';
  for i := 0 to 3 do a4[i] := i + 1;
  for i := 1 to 8 do a8[i] := 9 - i;
  w[1] := 65535; w[2] := 7;
  mm[1][1] := 1; mm[1][2] := 2; mm[2][1] := 3; mm[2][2] := 4;
  s[1] := 'left'; s[2] := 'right';
  Arrays(a1, 10, a2, a3, a4, 20, a8, w, mm, s);
  r.code := 1; r.count := 1000; r.tag := a2;
  q.n := 1000; q.b := a8;
  p.lead := a4; p.inner.pair[0] := 5; p.inner.pair[1] := 6; p.inner.k := -3; p.tail := a1;
  x.id := 42; x.names := s; x.m := mm;
  Records(r, q, p, x);
  r2 := SameR(r);
  WriteLn(r2.code, ' ', r2.count, ' ', r2.tag[1], r2.tag[2]);
  a4 := SameA(a4);
  WriteLn(a4[0], a4[1], a4[2], a4[3]);
  rs := [r, SameR(r)];
  WriteLn(rs[1].code, ' ', rs[1].count, ' ', rs[1].tag[2]);
end.
