{ A loop with a step whose body moves the counter past the limit ends
  there, before a step that would wrap the counter back into the range
  (Byte, Word, Integer, Int64 and UInt64 counters, to and downto, limits
  that are Int64 constants, variables and results); the counter keeps the
  value the body gave it. }
var
  w: Word;
  b: Byte;
  k, n: Integer;
  i: Int64;
  u: UInt64;
  lim: Int64;

function Limit(v: Int64): Int64;
begin
  Result := v;
end;

begin
  n := 0;
  for w := 1000 downto 10 step 5 do begin Inc(n); if w = 990 then w := 0; if n > 20 then Break; end;
  WriteLn('Word downto: ', n, ' passes, ', w);
  n := 0;
  for b := 0 to 200 step 10 do begin Inc(n); if b = 20 then b := 255; if n > 20 then Break; end;
  WriteLn('Byte to: ', n, ' passes, ', b);
  n := 0;
  for k := 0 to 100 step 10 do begin Inc(n); if k = 20 then k := High(Integer); if n > 20 then Break; end;
  WriteLn('Integer to: ', n, ' passes, ', k);
  n := 0;
  lim := 100;
  for i := 0 to lim step 7 do begin Inc(n); if i = 14 then i := High(Int64); if n > 20 then Break; end;
  WriteLn('Int64 to: ', n, ' passes, ', i);
  n := 0;
  for i := 50 downto Limit(-50) step 7 do begin Inc(n); if i = 36 then i := Low(Int64); if n > 20 then Break; end;
  WriteLn('Int64 downto: ', n, ' passes, ', i);
  n := 0;
  for u := 100 downto 10 step 30 do begin Inc(n); if u = 70 then u := 0; if n > 20 then Break; end;
  WriteLn('UInt64 downto: ', n, ' passes, ', u);
  n := 0;
  for k := -128 to -117 step 2 do begin Inc(n); if k = -126 then k := 1; end;
  WriteLn('moved just past: ', n, ' passes, ', k);
  n := 0;
  for k := 0 to 100 step 10 do Inc(n);
  WriteLn('untouched: ', n, ' passes');
end.
