program currency_compare;
{ A Currency in a Variant against a Double or a Single in one: compared as
  a compiled comparison of the two types compares them (the float times
  10000 in its own format, against the Currency's count), so the relation
  agrees with the difference and with either value converted to the
  other's type. }
uses variants;
var
  price, paid, tiny: Variant;
  c: Currency;
  d: Double;
  s: Single;
begin
  c := 0.1; price := c;
  d := 0.1; paid := d;
  s := 0.1; tiny := s;
  WriteLn(price = paid, ' ', price < paid, ' ', price > paid, ' ', VarSameValue(price, paid), ' ', price - paid);
  WriteLn(VarCompareValue(price, paid) = vrEqual, ' ', price = tiny, ' ', c = d, ' ', c = s);
  d := 0.1000001; paid := d;
  WriteLn(price = paid, ' ', price < paid, ' ', c < d);
end.
