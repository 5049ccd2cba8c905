program call_blocks;
{ Argument blocks of every small size and mix reach the callee whole, in
  calls deep enough for the machine's fast call path: 1-, 2-, 4-, 8- and
  10-byte values side by side, var and const parameters, records and
  strings by value, and results of every size returned through them. }
type
  TPair = record
    a, b: Integer;
  end;
  TOdd = record
    c: Char;
    w: Word;
    x: Int64;
  end;
  TWide = record
    p: TPair;
    d: Double;
    s: string;
  end;

function B1(a: Byte): Integer;
begin
  Result := a;
end;

function B4(a: Integer): Integer;
begin
  Result := a + 1;
end;

function B8(a: Int64): Int64;
begin
  Result := a * 2;
end;

function B12(a: Integer; b: Int64): Int64;
begin
  Result := a + b;
end;

function B12r(a: Int64; b: Integer): Int64;
begin
  Result := a - b;
end;

function B16(a, b, c, d: Integer): Integer;
begin
  Result := ((a * 10 + b) * 10 + c) * 10 + d;
end;

function B20(a: Integer; b: Int64; c: Integer; d: Integer): Int64;
begin
  Result := a + b + c * 100 + d * 1000;
end;

function Mixed(c: Char; b: Boolean; w: Word; sm: ShortInt; e: Extended; d: Double; i: Integer): string;
begin
  Result := c + BoolToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(sm) + ' ' + FloatToStr(e) + ' ' +
    FloatToStr(d) + ' ' + IntToStr(i);
end;

procedure Swap(var a, b: Integer);
var
  t: Integer;
begin
  t := a;
  a := b;
  b := t;
end;

procedure Bump(var x: Int64; by: Integer; var count: Integer);
begin
  x := x + by;
  count := count + 1;
end;

function SumPair(p: TPair): Integer;
begin
  p.a := p.a + p.b;  { the caller's record is not touched }
  Result := p.a;
end;

function MakePair(a, b: Integer): TPair;
begin
  Result.a := a;
  Result.b := b;
end;

function Flip(const p: TPair): TPair;
begin
  Result.a := p.b;
  Result.b := p.a;
end;

function OddText(o: TOdd): string;
begin
  Result := o.c + ' ' + IntToStr(o.w) + ' ' + IntToStr(o.x);
end;

function MakeWide(n: Integer; const s: string): TWide;
begin
  Result.p := MakePair(n, -n);
  Result.d := n / 4;
  Result.s := s + IntToStr(n);
end;

function WideText(w: TWide): string;
begin
  w.s := w.s + '!';
  Result := IntToStr(w.p.a) + '/' + IntToStr(w.p.b) + ' ' + FloatToStr(w.d) + ' ' + w.s;
end;

function Repeated(const s: string; n: Integer): string;
begin
  if n = 0 then
    Result := ''
  else
    Result := s + Repeated(s, n - 1);
end;

function Fibs(p: TPair; n: Integer): TPair;
begin
  if n = 0 then
    Result := p
  else
    Result := Fibs(MakePair(p.b, p.a + p.b), n - 1);
end;

var
  i, x, y, count: Integer;
  big: Int64;
  p, q: TPair;
  o: TOdd;
  w: TWide;
  s: string;
  acc: Int64;
begin
  acc := 0;
  for i := 1 to 3000 do
    acc := acc + B1(i mod 256) + B4(i) + B8(i) + B12(i, 1000000000000) + B12r(1000000000000, i) +
      B16(i mod 10, 2, 3, 4) + B20(1, i, 2, 3);
  WriteLn('sums ', acc);
  WriteLn('b16 ', B16(9, 8, 7, 6), ' b20 ', B20(-1, -5000000000, 3, -4));
  WriteLn(Mixed('q', False, 65535, -128, 1.5, -0.25, MaxInt));
  x := 1;
  y := 2;
  for i := 1 to 1001 do
    Swap(x, y);
  WriteLn('swapped ', x, ' ', y);
  big := 0;
  count := 0;
  for i := 1 to 2000 do
    Bump(big, i, count);
  WriteLn('bumped ', big, ' ', count);
  p := MakePair(3, 4);
  WriteLn('pair ', SumPair(p), ' kept ', p.a, ' ', p.b);
  q := Flip(p);
  WriteLn('flip ', q.a, ' ', q.b);
  q := Fibs(MakePair(0, 1), 40);
  WriteLn('chain ', q.a, ' ', q.b);
  o.c := 'k';
  o.w := 513;
  o.x := -9876543210;
  WriteLn('odd ', OddText(o));
  w := MakeWide(6, 'wide');
  WriteLn('wide ', WideText(w), ' kept ', w.s);
  s := Repeated('ab', 500);
  WriteLn('repeat ', Length(s), ' ', Copy(s, 1, 6));
end.
