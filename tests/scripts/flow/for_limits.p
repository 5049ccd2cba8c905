program for_limits;
{ For loops whose counter reaches the end of its type, or whose step would
  pass it, stop there instead of wrapping.  Each body gives up after 10
  passes, so a wrapping loop shows as 11. }
var
  calls: Integer;
  n, st: Integer;
  b: Byte;
  w: Word;
  k: Integer;
  i: Int64;
  u: UInt64;
function Limit: Integer;
begin
  calls := calls + 1;
  Result := 3;
end;

begin
  calls := 0;
  n := 0;
  for k := 1 to Limit do n := n + 1;
  WriteLn('limit read ', calls, ' time(s), ', n, ' passes');
  n := 0;
  for b := 250 to 255 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('byte to 255: ', n);
  n := 0;
  for b := 5 downto 0 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('byte downto 0: ', n);
  n := 0;
  for b := 250 to 255 step 4 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('byte step 4: ', n);
  st := 4;
  n := 0;
  for b := 250 to 255 step st do begin n := n + 1; if n > 10 then break; end;
  WriteLn('byte variable step: ', n);
  n := 0;
  for b := 5 downto 0 step st do begin n := n + 1; if n > 10 then break; end;
  WriteLn('byte downto variable step: ', n);
  n := 0;
  for w := 0 to 65535 step 65535 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('word: ', n);
  n := 0;
  for k := -2147483647 to 2147483647 step 2147483647 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('integer: ', n);
  n := 0;
  for i := High(Int64) - 2 to High(Int64) do begin n := n + 1; if n > 10 then break; end;
  WriteLn('int64 to High: ', n);
  n := 0;
  for i := Low(Int64) + 2 downto Low(Int64) do begin n := n + 1; if n > 10 then break; end;
  WriteLn('int64 downto Low: ', n);
  n := 0;
  for i := -5 to High(Int64) step 4611686018427387904 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('int64 wide step: ', n);
  n := 0;
  for i := High(Int64) downto Low(Int64) step 4611686018427387904 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('int64 wide downto: ', n);
  n := 0;
  for u := High(UInt64) - 2 to High(UInt64) do begin n := n + 1; if n > 10 then break; end;
  WriteLn('uint64 to High: ', n);
  n := 0;
  for u := 0 to High(UInt64) step 9223372036854775807 do begin n := n + 1; if n > 10 then break; end;
  WriteLn('uint64 wide step: ', n);
  { Ordinary loops keep their values. }
  for k := 1 to 10 step 4 do Write(k, ' ');
  WriteLn;
  for k := 10 downto 1 step 3 do Write(k, ' ');
  WriteLn;
  st := 2;
  for k := 1 to 6 step st do begin Write(k, ' '); st := 1; end;
  WriteLn;
  { A body that moves the counter past the limit ends the loop. }
  n := 0;
  for k := 1 to 10 do begin n := n + 1; k := 20; end;
  WriteLn('moved up: ', n);
  n := 0;
  for k := 10 downto 1 do begin n := n + 1; k := -5; end;
  WriteLn('moved down: ', n);
  n := 0;
  for k := 1 to 10 step 3 do begin n := n + 1; k := 50; end;
  WriteLn('moved with a step: ', n);
  n := 0;
  for k := 1 to 10 do begin n := n + 1; if k = 3 then k := 7; end;
  WriteLn('skipped ahead: ', n);
  { The limit is read once, also from a variable the body changes. }
  n := 0;
  st := 10;
  for k := 1 to st do begin n := n + 1; st := 2; end;
  WriteLn('limit variable changed: ', n);
  { continue goes on with the next value. }
  n := 0;
  for k := 1 to 10 do begin n := n + 1; if k mod 2 = 0 then continue; n := n + 100; end;
  WriteLn('continue: ', n);
end.
