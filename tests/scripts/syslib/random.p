var
  i, n: Integer; a, b, v, l: Int64; seen: array[1..6] of Boolean; ok: Boolean;
  x: Extended; s: String;
begin
  a := 5; b := 5; WriteLn(Random(a, b));
  l := 1; WriteLn(Random(l));
  l := 0; WriteLn(Random(l));
  a := 3; b := 1; WriteLn(Random(a, b));
  for i := 1 to 6 do seen[i] := False;
  ok := True;
  a := 1; b := 6;
  for i := 1 to 10000 do
  begin
    v := Random(a, b);
    if (v < 1) or (v > 6) then ok := False else seen[v] := True;
  end;
  for i := 1 to 6 do if not seen[i] then ok := False;
  WriteLn('1..6 ', ok);
  ok := True;
  for i := 1 to 1000 do
  begin
    x := Random;
    if (x < 0) or (x >= 1) then ok := False;
  end;
  WriteLn('[0,1) ', ok);
  l := 64; s := RandomChars(l);
  n := 0;
  for i := 1 to Length(s) do
    if Pos(s[i], './0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz') > 0 then Inc(n);
  WriteLn(Length(s), ' ', n);
  l := 0; WriteLn('[', RandomChars(l), ']');
  l := -3; WriteLn('[', RandomChars(l), ']');
  Randomize;
  l := 10; v := Random(l); WriteLn((v >= 0) and (v < 10));
end.
