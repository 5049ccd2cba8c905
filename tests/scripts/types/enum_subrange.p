// A subrange of an enumeration works as its enumeration: bounds, ordinals,
// assignment both ways, comparison, stepping (Succ, Pred, Inc, Dec), loops,
// case arms and sets.
type
  TFieldType = (ftUnknown, ftString, ftInteger, ftBlob, ftMemo, ftWide, ftLast);
  TBlobType = ftBlob..ftWide;
  TTextBlob = ftMemo..ftWide;
  TGaps = (gOne = 1, gTen = 10, gFar = 40, gEnd = 41);
  TFarGaps = gTen..gEnd;
  TBlobSet = set of TBlobType;
var
  b, b2: TBlobType;
  t: TTextBlob;
  f: TFieldType;
  g: TFarGaps;
  s: TBlobSet;
  n: Integer;
begin
  WriteLn(Ord(Low(TBlobType)), ' ', Ord(High(TBlobType)), ' ', Low(TBlobType), ' ', High(TBlobType));
  WriteLn(Low(TTextBlob), ' ', High(TTextBlob), ' ', Ord(High(TFarGaps)), ' ', SizeOf(TBlobType));
  // assignment from the enumeration, from the subrange and back
  b := ftMemo;
  f := b;
  b2 := b;
  WriteLn(b, ' ', f, ' ', b2, ' ', Ord(b));
  f := ftWide;
  b := f;
  t := b;
  WriteLn(b, ' ', t, ' ', Ord(t));
  b := Low(TBlobType);
  WriteLn(b, ' ', TBlobType(4), ' ', TBlobType(ftWide));
  // comparisons with members, the enumeration and another subrange
  WriteLn(b = ftBlob, ' ', b < ftMemo, ' ', ftWide > b, ' ', b = f, ' ', t > b, ' ', b <> t);
  // stepping
  b2 := Succ(b);
  WriteLn(b2, ' ', Pred(b2), ' ', Succ(b, 2), ' ', Ord(Succ(Low(TBlobType))));
  b := ftBlob;
  Inc(b);
  Write(b, ' ');
  Inc(b, 1);
  Write(b, ' ');
  n := 2;
  Dec(b, n);
  Write(b, ' ');
  f := ftUnknown;
  Inc(f, 3);
  Dec(f);
  Inc(t, -1);
  WriteLn(f, ' ', t);
  // loops
  for b := Low(TBlobType) to High(TBlobType) do Write(b, ' ');
  WriteLn;
  for b := High(TBlobType) downto ftMemo do Write(Ord(b), ' ');
  WriteLn;
  n := 0;
  for g := gTen to gEnd do n := n + Ord(g);
  WriteLn(n);
  // case arms
  for b := ftBlob to ftWide do
    case b of
      ftBlob: Write('blob ');
      ftMemo..ftWide: Write('text ');
    end;
  WriteLn;
  // sets
  s := [ftBlob, ftWide];
  b := ftMemo;
  s := s + [b];
  WriteLn(s, ' ', ftMemo in s, ' ', b in [ftBlob, ftMemo], ' ', ftString in [ftBlob, ftMemo]);
  s := s - [ftBlob];
  WriteLn(s, ' ', ftBlob in s);
end.
