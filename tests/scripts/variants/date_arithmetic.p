{ A date Variant plus or minus a number is a date (VarType 7), on either
  side of the operator; two dates give their difference in days as a
  Double, and other operators give numbers as before. }
uses variants, datetime;
var
  d, e, n: Variant;
  c: Currency;
  k: Int64;

procedure Show(const what: string; const v: Variant);
begin
  if VarType(v) = VarDate then
    WriteLn(what, ': ', VarType(v), ' ', FormatDateTime('yyyy-mm-dd hh:nn', VarToDateTime(v)))
  else
    WriteLn(what, ': ', VarType(v), ' ', VarToStr(v));
end;

begin
  d := VarFromDateTime(EncodeDate(2024, 2, 28));
  e := VarFromDateTime(EncodeDate(2024, 3, 1) + 0.5);
  c := 2;
  k := 366;
  Show('date + 1', d + 1);
  Show('1 + date', 1 + d);
  Show('date - 1.5', d - 1.5);
  Show('date + Int64', d + k);
  Show('date + Currency', d + c);
  n := 7;
  Show('date - Variant 7', d - n);
  Show('Variant 7 + date', n + d);
  Show('date + Empty', d + Unassigned);
  Show('date - date', e - d);
  Show('date * 2', d * 2);
  Show('date / 2', d / 2);
  d := d + 1;
  d := d + 1;
  Show('assigned twice', d);
  n := VarAsType(Unassigned, VarNull);
  Show('Null + date', n + d);
end.
