{ Inc and Dec of subrange variables: of an integer type, of characters and
  of an enumeration, with and without a count. }
type
  TDigit = 0..9;
  TSmall = -5..5;
  TBig = 1..100000;
  TLetter = 'a'..'z';
  TColor = (cRed, cGreen, cBlue);
  TWarm = cRed..cGreen;
var
  d: TDigit; s: TSmall; b: TBig; l: TLetter; w: TWarm;
begin
  d := 3; Inc(d); Inc(d, 2); WriteLn(d);
  s := -5; Inc(s, 3); Dec(s); WriteLn(s);
  b := 70000; Inc(b, 1000); Dec(b, 5); WriteLn(b);
  l := 'a'; Inc(l); Inc(l, 2); WriteLn(l);
  w := cRed; Inc(w); WriteLn(Ord(w));
end.
