program for_limit_outside;
{ A limit that the counter's type cannot hold: the counter stops at the
  end of its type, as it does at a limit of that end, instead of wrapping
  round for ever.  Each loop prints its passes and the counter's first and
  last values, and gives up after 300 passes (so a wrapping loop shows as
  301). }
var
  b: Byte;
  w: Word;
  s: ShortInt;
  k: Integer;
  c: Cardinal;
  lim, st: Integer;
  big: Int64;
  u: UInt64;
  n, first, last: Int64;
  calls: Integer;

procedure Pass(v: Int64);
begin
  if n = 0 then first := v;
  last := v;
  n := n + 1;
end;

procedure Show(const what: string);
begin
  WriteLn(what, ': ', n, ' passes, ', first, ' .. ', last);
  n := 0; first := 0; last := 0;
end;

function Limit: Int64;
begin
  calls := calls + 1;
  Result := 5000000000;
end;

begin
  n := 0;
  lim := 300;
  for b := 250 to lim do begin Pass(b); if n > 300 then break; end;
  Show('byte to an Integer 300');
  for b := 250 to lim step 2 do begin Pass(b); if n > 300 then break; end;
  Show('byte to 300 step 2');
  st := 3;
  for b := 250 to lim step st do begin Pass(b); if n > 300 then break; end;
  Show('byte to 300 variable step 3');
  lim := -5;
  for b := 3 downto lim do begin Pass(b); if n > 300 then break; end;
  Show('byte downto -5');
  for b := 0 to lim do begin Pass(b); if n > 300 then break; end;
  Show('byte to -5 (no pass)');
  lim := 200;
  for s := 120 to lim do begin Pass(s); if n > 300 then break; end;
  Show('shortint to 200');
  w := 65534;
  for w := w to w + 5 do begin Pass(w); if n > 300 then break; end;
  Show('word to itself + 5');
  big := 3000000000;
  for k := 2147483640 to big do begin Pass(k); if n > 300 then break; end;
  Show('integer to an Int64 3000000000');
  for k := 2147483640 to 5000000000 do begin Pass(k); if n > 300 then break; end;
  Show('integer to a constant 5000000000');
  for k := -2147483640 downto -5000000000 do begin Pass(k); if n > 300 then break; end;
  Show('integer downto -5000000000');
  calls := 0;
  for c := 4294967290 to Limit do begin Pass(c); if n > 300 then break; end;
  Show('cardinal to a function of 5000000000');
  WriteLn('limit read ', calls, ' time(s)');
  { A UInt64 limit, compared by its unsigned value. }
  u := 3000000000;
  for k := 2147483646 to u do begin Pass(k); if n > 300 then break; end;
  Show('integer to a UInt64 3000000000');
  u := High(UInt64);
  for b := 254 to u do begin Pass(b); if n > 300 then break; end;
  Show('byte to High(UInt64)');
  for big := High(Int64) - 1 to u do begin Pass(big); if n > 300 then break; end;
  Show('int64 to High(UInt64)');
  for b := 254 to 18446744073709551615 do begin Pass(b); if n > 300 then break; end;
  Show('byte to the constant High(UInt64)');
  u := 3;
  for b := 5 downto u do begin Pass(b); if n > 300 then break; end;
  Show('byte downto a UInt64 3');
  { A UInt64 limit against a negative counter compares by value. }
  u := 5;
  for k := -3 to u do begin Pass(k); if n > 300 then break; end;
  Show('integer -3 to a UInt64 5');
  u := 0;
  for k := -2 downto u do begin Pass(k); if n > 300 then break; end;
  Show('integer -2 downto a UInt64 0 (no pass)');
  u := 300;
  for b := 255 downto u do begin Pass(b); if n > 300 then break; end;
  Show('byte 255 downto a UInt64 300 (no pass)');
  { A step over a distance past the counter's range: the distance is
    taken in 64 bits. }
  lim := 2000000000;
  for k := -2000000000 to lim step 1000000000 do begin Pass(k); if n > 300 then break; end;
  Show('integer -2000000000 to 2000000000 step 1000000000');
  lim := -2000000000;
  st := 1000000000;
  for k := 2000000000 downto lim step st do begin Pass(k); if n > 300 then break; end;
  Show('integer 2000000000 downto -2000000000 variable step');
  u := 18446744073709551615;
  lim := 10;
  for k := 0 to lim step u do begin Pass(k); if n > 300 then break; end;
  Show('integer 0 to 10 step High(UInt64)');
  u := 9223372036854775808;
  lim := 2147483647;
  for k := -2147483647 - 1 to lim step u do begin Pass(k); if n > 300 then break; end;
  Show('integer Low to High step 2^63');
  { Limits inside the type are left as they were. }
  lim := 7;
  for b := 5 to lim do Pass(b);
  Show('byte to 7');
  for k := 1 to lim - 1 do Pass(k);
  Show('integer to lim - 1');
  for b := 255 to 255 do Pass(b);
  Show('byte 255 to 255');
end.
