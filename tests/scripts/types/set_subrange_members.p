{ A set of a part of an ordinal type holds only members of that part:
  printing, "in" and a count of the members agree for every value put in
  at run time, an integer, a character or an enumeration member outside
  the part being left out (it was kept in the set's storage, unseen by
  printing, while "in" found it). }
type
  TDigit = 1..9;
  TDigits = set of TDigit;
  TColour = (cRed, cGreen, cBlue, cBlack);
  TMiddle = set of cGreen..cBlue;
  TLower = set of 'a'..'z';
  THigh = set of 100..200;
var
  e: TDigits;
  m: TMiddle;
  l: TLower;
  h: THigh;
  k, n: Integer;
  ch: Char;
  c: TColour;

procedure Digits(const Name: String; const S: TDigits);
var v, count: Integer; inside: String;
begin
  count := 0; inside := '';
  for v := -5 to 300 do
    if v in S then
    begin
      Inc(count);
      inside := inside + ' ' + IntToStr(v);
    end;
  WriteLn(Name, ': ', S, ' count ', count, ' in:', inside);
end;

begin
  k := 10; e := [k, 5]; Digits('[10, 5]', e);
  k := 0; e := [k]; Digits('[0]', e);
  k := -1; e := [k, 9]; Digits('[-1, 9]', e);
  k := 31; n := 33; e := [k, n, 1]; Digits('[31, 33, 1]', e);
  k := 3; e := [k, 9]; Digits('[3, 9]', e);
  n := 12; e := [k..n]; Digits('[3..12]', e);
  for c := cRed to cBlack do
  begin
    m := [c];
    WriteLn(Ord(c), ': ', m, ' ', c in m, ' ', m = []);
  end;
  for ch in ['A', 'a', '{', 'z', '`'] do
  begin
    l := [ch, 'm'];
    n := 0;
    for k := 0 to 255 do if Chr(k) in l then Inc(n);
    WriteLn(ch, ': ', l, ' ', ch in l, ' ', n);
  end;
  k := 50; n := 250; h := [k, 150, n]; WriteLn(h, ' ', 50 in h, ' ', 250 in h);
end.
