var
  i, j, n: Int32;
  b: Byte;
  c: AnsiChar;
  s: AnsiString;
  a: array of Int32;
begin
  i := 0; while i < 3 do i := i + 1; WriteLn(i);
  i := 10; repeat i := i + 1; until True; WriteLn(i);
  for i := 1 to 10 step 3 do Write(i, ','); WriteLn;
  for i := 3 downto 1 do Write(i, ','); WriteLn;
  for i := 5 to 1 do Write('x') else Write('else'); WriteLn;
  i := 5; while i < 3 do i := i + 1 else WriteLn('while-else');
  s := 'abc';
  for c in s do Write(c, '.'); WriteLn;
  SetLength(a, 3); a[0] := 4; a[1] := 5; a[2] := 6;
  for j in a do Write(j); WriteLn;
  SetLength(a, 0);
  n := 0;
  for j in a do n := n + 1;
  WriteLn(n);
  for i := 1 to 10 do begin if i = 4 then Break; if i mod 2 = 0 then Continue; Write(i); end; WriteLn;
  for i := 1 to 3 do for j := 1 to 3 do begin if j = 2 then Break(2); Write(i, j, ','); end; WriteLn;
  n := 0; for b := 250 to 255 do n := n + 1; WriteLn(n);
  n := 0; for b := 5 downto 0 do n := n + 1; WriteLn(n);
end.
