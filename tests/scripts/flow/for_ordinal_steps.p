{ For loops with a step over chars and enumerations: the counter
  moves by the step in its ordinal value, the last pass is the last value
  the step reaches within the limit, and a counter at the end of its
  type's range is not stepped past it. }
type
  TDay = (mon, tue, wed, thu, fri, sat, sun);
var
  c: Char;
  w: WideChar;
  d: TDay;
  first, last: Word;
  s, n: Integer;
begin
  for c := 'a' to 'k' step 5 do Write(c);
  WriteLn;
  for c := 'z' downto 'a' step 7 do Write(c);
  WriteLn;
  for c := #250 to #255 step 2 do Write(Ord(c), ' ');
  WriteLn;
  for c := #251 to #255 step 2 do Write(Ord(c), ' ');
  WriteLn;
  for c := #5 downto #0 step 3 do Write(Ord(c), ' ');
  WriteLn;
  first := 65530;
  last := 65535;
  for w := WideChar(first) to WideChar(last) step 4 do Write(Word(w), ' ');
  WriteLn;
  for d := mon to sun step 2 do Write(Ord(d));
  WriteLn;
  for d := sun downto mon step 4 do Write(Ord(d));
  WriteLn;
  for d := tue to tue step 3 do Write(Ord(d));
  WriteLn;
  s := 3;
  for c := 'A' to 'J' step s do Write(c);
  WriteLn;
  n := 0;
  for c := 'b' downto 'a' step 5 do Inc(n);
  WriteLn(n);
  for c := 'a' to 'z' step 10 do
  begin
    Write(c);
    if c = 'k' then c := 'y';
  end;
  WriteLn;
end.
