program for_in_own_reference;
{ A for-in loop over a string (long or short) or a dynamic array goes
  through the elements as the loop found them, whatever its body does to
  the variable. }
var
  a: array of Integer;
  names: array of string;
  t: string;
  c: Char;
  k, n, sum: Integer;
  s: string;
  st: string[6];
begin
  SetLength(a, 1000);
  for k := 0 to 999 do
    a[k] := 1;
  n := 0;
  sum := 0;
  for k in a do
  begin
    if n = 0 then
      SetLength(a, 1);
    n := n + 1;
    sum := sum + k;
  end;
  WriteLn(n, ' ', sum, ' ', Length(a));

  a := [1, 2, 3];
  for k in a do
  begin
    a := [10, 20, 30];
    Write(k, ' ');
  end;
  WriteLn(a[0]);

  t := 'abcdef';
  n := 0;
  for c in t do
  begin
    if n = 0 then
      t := 'xy';
    Write(c);
    n := n + 1;
  end;
  WriteLn(' ', t);

  st := 'abcdef';
  for c in st do
  begin
    st := 'xy';
    Write(c);
  end;
  WriteLn(' ', st);

  names := ['a', 'b', 'c'];
  s := '';
  for t in names do
  begin
    SetLength(names, 0);
    s := s + t;
  end;
  WriteLn(s, ' ', Length(names));
end.
