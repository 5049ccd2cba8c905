{ A constant member outside a set's element type is refused where it
  stands: it could only have been kept in the set's storage, where "in"
  found it while printing and counting did not. }
type
  TDigit = 1..9;
  TDigits = set of TDigit;
var
  e: TDigits;
begin
  e := [5, 9, 10];
  WriteLn(e, ' ', 10 in e);
end.
