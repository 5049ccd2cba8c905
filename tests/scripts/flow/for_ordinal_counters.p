program for_ordinal_counters;
{ For loops over chars, enumerations and booleans, up to the end of the type. }
type TColor = (red, green, blue);
var c: Char; col: TColor; b: Boolean; n: Integer;
begin
  for c := 'a' to 'e' do Write(c);
  WriteLn;
  for c := 'e' downto 'a' do Write(c);
  WriteLn;
  n := 0;
  for col := red to blue do n := n + Ord(col) + 1;
  WriteLn(n);
  n := 0;
  for col := blue downto red do n := n * 10 + Ord(col);
  WriteLn(n);
  n := 0;
  for b := False to True do n := n + 1;
  WriteLn(n);
  n := 0;
  for c := #250 to #255 do n := n + 1;
  WriteLn(n);
  n := 0;
  for c := #5 downto #0 do n := n + 1;
  WriteLn(n);
end.
