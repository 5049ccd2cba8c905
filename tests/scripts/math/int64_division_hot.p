program int64_division_hot;
{ Int64 div and mod by constants and variables, and Int64 tests against
  constants, in loops long enough for the machine's quick paths: powers of
  two and other divisors, dividends on both sides of zero and at the ends
  of the range; then a zero divisor and the quotient that does not fit,
  met inside the same loops, raise as any single division does. }
var
  g, gq, gr: Int64;
  k: Integer;

procedure Show;
begin
  WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
end;

{ Locals: div and mod by powers of two and by 10, summed. }
procedure Locals(first, last: Int64);
var
  n, q2, r2, q8, r8, q10, r10, big: Int64;
begin
  q2 := 0; r2 := 0; q8 := 0; r8 := 0; q10 := 0; r10 := 0; big := 0;
  n := first;
  while n <> last do
  begin
    q2 := q2 + n div 2;
    r2 := r2 + n mod 2;
    q8 := q8 + n div 8;
    r8 := r8 + n mod 8;
    q10 := q10 + n div 10;
    r10 := r10 + n mod 10;
    big := big + (n * 1099511627) div 1073741824 + (n * 1099511627) mod 1048576;
    if n mod 2 = 0 then q2 := q2 + 1;
    if (n * 3) mod 4 <> 1 then r2 := r2 - 1;
    n := n + 1;
  end;
  WriteLn(first, '..', last, ': ', q2, ' ', r2, ' ', q8, ' ', r8, ' ', q10, ' ', r10, ' ', big);
end;

{ Globals: the same through global variables and against constants. }
procedure Globals;
begin
  gq := 0; gr := 0;
  g := -30000;
  while g < 30000 do
  begin
    gq := gq + g div 16;
    gr := gr + g mod 16;
    if g > 29990 then gq := gq + 1000;
    if g <= -29990 then gr := gr - 1000;
    if g = 0 then gq := gq + 7;
    if g >= 29999 then gr := gr + 7;
    g := g + 1;
  end;
  WriteLn('globals: ', gq, ' ', gr);
end;

{ The ends of the range. }
procedure Ends;
var
  n, m: Int64;
  i: Integer;
begin
  n := -9223372036854775807 - 1;
  m := 9223372036854775807;
  for i := 1 to 3000 do
  begin
    if i = 3000 then
      WriteLn(n div 2, ' ', n mod 2, ' ', n div 4611686018427387904, ' ', n mod 4611686018427387904, ' ',
        m div 2, ' ', m mod 2, ' ', m div 1024, ' ', m mod 1024, ' ', n div 1, ' ', n mod 1);
  end;
end;

{ A divisor that becomes 0, or -1 under the lowest Int64, inside the loop. }
procedure Raises(which: Integer);
var
  n, d, s: Int64;
  i: Integer;
begin
  s := 0;
  n := -9223372036854775807 - 1;
  for i := 1 to 5000 do
  begin
    d := 4096 - i;
    if which = 1 then s := s + i div d
    else if which = 2 then s := s + (i + 5) mod d
    else if which = 3 then s := s + n div (d * 2 - 1)
    else s := s + n mod (d * 2 - 1);
  end;
  WriteLn(s);
end;

begin
  Locals(-20000, 20000);
  Locals(1, 30000);
  Locals(-30000, -1);
  Globals;
  Ends;
  for k := 1 to 4 do
    try
      Raises(k);
    except
      Show;
    end;
end.
