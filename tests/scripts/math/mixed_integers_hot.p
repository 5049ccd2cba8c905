program mixed_integers_hot;
{ Integer operations whose operands differ in width or sign (Integer
  against Int64 literals and results, characters and bytes), and the
  pointer moves around them, in loops long enough for the machine's quick
  paths: sums at the ends of the ranges, where Integer results wrap and an
  Int64 stored into an Integer or a Byte keeps its low bytes; then a zero
  divisor met inside the same loops raises at its own line. }
type
  PNode = ^TNode;
  TNode = record
    value, flags: Integer;
    ch: Char;
    next: PNode;
  end;

var
  gI, gZero32: Integer;
  g64, gZero64, gSum: Int64;
  gP: PNode;
  k: Integer;

procedure Show;
begin
  WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
end;

function Hash(const s: string): Integer;
var
  i: Integer;
  c: Char;
begin
  Result := 7;
  for i := 1 to Length(s) do
  begin
    c := s[i];
    Result := (Result * 31 + Ord(c)) and 1073741823;
    Result := Result + 1 - 1;
  end;
end;

procedure Store(v: Integer; var into: Integer);
begin
  into := into + v - 1;
end;

{ Integer locals against Int64 constants and results. }
procedure Counters(n: Integer);
var
  i, j, m, w: Integer;
  x, y, s, t: Int64;
  b: Byte;
begin
  s := 0; t := 0; w := 2147483600; b := 0;
  j := 3;
  for i := 1 to n do
  begin
    x := i;
    y := x * j;
    m := i shl 3;
    if i <> 7 then s := s + (i + j) * (i + j + 1) div 2 + m;
    if i = j then t := t + 1;
    if x > (y - x) then t := t + 2;
    t := t + y * i + (x * 2) + i;
    w := w + i;
    m := gI + 1;
    m := gI - 1;
    Store(5, m);
    x := y - gI;
    s := s + gI * j + (g64 + i) + m + x;
    gI := i;
    gI := 2147483647;
    gI := gI + 1;
    w := 9000000000 + i;
    b := 300 + i;
    s := s + b;
    b := 255;
    for m := 1 to gI - 2147483640 do
      s := s + m;
    for m := gI + 2147483647 downto gI + 2147483645 do
      s := s + m;
    j := 3;
    x := gI;
    s := s + w + b + x;
    g64 := (s + t) mod 1000003;
    s := s + g64 div j;
    g64 := (s + t) - 5;
    if g64 > x then t := t - 1;
    if j - i < i - w then t := t + 3;
    s := (s + t) * x;
  end;
  WriteLn('counters ', n, ': ', s, ' ', t, ' ', w, ' ', b, ' ', gI, ' ', g64, ' ', m);
end;

{ Characters of a string against literals, bytes copied between strings. }
procedure Characters(const s: string; show: Boolean);
var
  i, digits, letters: Integer;
  c: Char;
  u: string;
begin
  digits := 0; letters := 0;
  u := s;
  for i := 1 to Length(s) do
  begin
    c := s[i];
    if (c >= '0') and (c <= '9') then digits := digits + 1;
    if (s[i] >= 'a') and (s[i] <= 'z') then letters := letters + 1;
    u[Length(s) + 1 - i] := s[i];
  end;
  if show then
    WriteLn('characters: ', digits, ' ', letters, ' ', Copy(u, 1, 12), ' ', Hash(s))
  else
    gI := Hash(s);
end;

{ A list of records: fields through pointers, nil tests, flag masks. }
function IsLast(node: PNode): Boolean;
begin
  Result := node = nil;
end;

function Push(value: Integer; next: PNode): PNode;
begin
  New(Result);
  Result^.value := value;
  Result^.flags := value - 1;
  Result^.ch := Chr(48 + value mod 10);
  Result^.next := next;
end;

procedure List(n: Integer);
var
  head, p, q: PNode;
  i, total, ors: Integer;
  perm: array[0..15] of Integer;
  dyn: array of Integer;
begin
  head := nil;
  for i := 1 to n do
  begin
    head := Push(i * 3, head);
  end;
  total := 0; ors := 0; i := 0;
  SetLength(dyn, 4);
  p := head;
  while p <> nil do
  begin
    q := p^.next;
    if (q <> nil) and (p^.value > q^.value) then total := total + p^.value - 1;
    ors := ors + (p^.flags or 4) + p^.value * 1000000;
    if p^.next <> nil then gP := p^.next;
    if IsLast(p^.next) then total := total + 1;
    if p = nil then total := -1;
    gP := p;
    perm[i mod 15 + 1] := ors;
    dyn[0] := dyn[0] + perm[1] mod 3;
    perm[(i + 1) mod 15] := perm[i mod 15 + 1] - 1;
    i := i + 1;
    p := q;
  end;
  p := head;
  while p^.next <> nil do
  begin
    q := p^.next; p^.next := p^.next^.next; Dispose(q);
    if p^.next = nil then Break;
    p := p^.next;
  end;
  i := i + perm[3] mod 2;
  gP := head^.next;
  p := head;
  while p <> nil do
  begin
    q := p^.next;
    Dispose(p);
    p := q;
  end;
  WriteLn('list ', n, ': ', total, ' ', ors, ' ', dyn[0]);
end;

{ A zero divisor inside the loop. }
procedure Raises(which: Integer);
var
  i, m: Integer;
  d, s: Int64;
begin
  s := 0; m := 0;
  for i := 1 to 5000 do
  begin
    d := 4096 - i;
    if i = 4096 then
    begin
      gZero32 := 0;
      gZero64 := 0;
    end
    else
    begin
      gZero32 := 7;
      gZero64 := 9;
    end;
    if which = 1 then gSum := (s + i) mod gZero64
    else if which = 2 then s := s + g64 div d
    else if which = 3 then s := s + i mod gZero64
    else m := i mod gZero32;
  end;
  WriteLn(s, m);
end;

begin
  gI := 5; g64 := 11;
  Counters(20000);
  Counters(3);
  for k := 1 to 300 do
    Characters('The 39 steps of 2024, and 7 more: abcdefghijklmnopqrstuvwxyz 0123456789', k = 300);
  List(5000);
  for k := 1 to 4 do
    try
      Raises(k);
    except
      Show;
    end;
end.
