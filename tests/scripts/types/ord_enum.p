// Ord of an enumeration gives its ordinal value in the enumeration's base
// integer type; a Boolean and a character keep their own overloads.
type
  TSmall = (sA, sB, sC);
  TGaps = (gOne = 1, gTen = 10, gBig = 300);
  TLarge = (l00, l01, l02, l03, l04, l05, l06, l07, l08, l09, l10, l11, l12, l13, l14, l15,
            l16, l17, l18, l19, l20, l21, l22, l23, l24, l25, l26, l27, l28, l29, l30, l31,
            l32, l33, l34);
var
  s: TSmall;
  g: TGaps;
  l: TLarge;
  total: Int64;
  b: Boolean;
  c: AnsiChar;
begin
  for s := sA to sC do Write(Ord(s), ' ');
  WriteLn;
  WriteLn(Ord(sC), ' ', Ord(gOne), ' ', Ord(gTen), ' ', Ord(gBig));
  g := gBig;
  WriteLn(Ord(g) + 1, ' ', Ord(g) > 255);
  l := l34;
  WriteLn(Ord(l), ' ', Ord(l32), ' ', Ord(l00));
  total := 0;
  for l := l00 to l34 do total := total + Ord(l);
  WriteLn(total);
  s := sB;
  WriteLn(Ord(s) = 1, ' ', Ord(Succ(s)), ' ', SizeOf(Ord(s)), ' ', SizeOf(Ord(l)));
  b := True;
  c := 'A';
  WriteLn(Ord(b), ' ', Ord(False), ' ', Ord(c), ' ', Ord('z'), ' ', SizeOf(Ord(b)), ' ', SizeOf(Ord(c)));
end.
