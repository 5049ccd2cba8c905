{ RandSeed drives the system library's generator, ShuffleInt and
  RandomGaussian; the order a seed gives is the same every time. }
uses math;
var
  a, b, c: TIntegerArray; i, n: Integer; x, y: Int64; total, sq, g, avg, sd: Extended; same, perm: Boolean;
  seen: array[0..51] of Boolean; lim: Int64;

function Deck: TIntegerArray;
var k: Integer;
begin
  SetLength(Result, 52);
  for k := 0 to 51 do Result[k] := k;
end;

begin
  RandSeed := 42;
  WriteLn('RandSeed after := 42: ', RandSeed);
  a := Deck; b := a;
  ShuffleInt(a);
  RandSeed := 42;
  c := Deck; ShuffleInt(c);
  same := True; for i := 0 to 51 do if a[i] <> c[i] then same := False;
  WriteLn('same seed, same order: ', same);
  for i := 0 to 51 do seen[i] := False;
  for i := 0 to 51 do seen[a[i]] := True;
  perm := True; for i := 0 to 51 do if not seen[i] then perm := False;
  WriteLn('still a permutation of 0..51: ', perm, ' length ', Length(a));
  same := True; for i := 0 to 51 do if a[i] <> b[i] then same := False;
  WriteLn('a sharer sees the new order: ', same);
  n := 0; for i := 0 to 51 do if a[i] <> i then Inc(n);
  WriteLn('the order changed: ', n > 0);
  a := []; ShuffleInt(a); WriteLn('empty stays empty: ', Length(a));
  a := [5]; ShuffleInt(a); WriteLn('one element stays: ', a[0]);
  lim := 1000;
  RandSeed := 7; x := Random(lim); RandSeed := 7; y := Random(lim);
  WriteLn('RandSeed := 7 twice gives the same draw: ', x = y);
  RandSeed := 7; x := Random(lim); x := Random(lim); RandSeed := 7; y := Random(lim);
  WriteLn('assigning the same seed again reseeds: ', x <> y);
  RandSeed := 12345;
  total := 0; sq := 0;
  for i := 1 to 20000 do
  begin
    g := RandomGaussian(10, 2);
    total := total + g; sq := sq + g * g;
  end;
  avg := total / 20000; sd := Sqrt(sq / 20000 - avg * avg);
  WriteLn('RandomGaussian(10, 2): avg within 0.1 ', Abs(avg - 10) < 0.1, ', deviation within 0.1 ', Abs(sd - 2) < 0.1);
end.
