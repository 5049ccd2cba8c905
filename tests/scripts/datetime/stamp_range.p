program stamp_range;
{ Day counts over the whole 64-bit stamp range.  DaySpan is the distance in
  whole days, up to High(Longint); DaysBetween is one less, up to the same
  bound: both stay non-negative for stamps far apart.  The stamps from 2^63
  up are moments before 1970, and CompareTimestamp finds their days by
  floor division down to the stamp -2^63. }
uses datetime;
var
  i: Integer;
  s, e: TTimestamp;
  a, b: array of Int64;
begin
  a := [0, 185542587187200, 0, 0, -9223372036854775807 - 1, 9223372036854775807, -86401, -1,
        -9223372036854775807 - 1];
  b := [185542587187200, 0, 185542587100800, 185542587187199, 9223372036854775807, -9223372036854775807 - 1,
        86399, 0, -9223372036854689409];
  for i := 0 to High(a) do
  begin
    s := a[i]; e := b[i];
    WriteLn('DaySpan ', a[i], ' ', b[i], ' ', DaySpan(s, e), ' ', DaysBetween(s, e));
  end;
  a := [-9223372036854775807 - 1, -9223372036854775807, 0, -9223372036854775807 - 1, -1, -86400, -86401,
        -9223372036854775807 - 1, -9223372036854775807 - 1];
  b := [0, 0, -9223372036854775807 - 1, 9223372036854775807, 0, -1, -86400,
        -9223372036854720001, -9223372036854720000];
  for i := 0 to High(a) do
  begin
    s := a[i]; e := b[i];
    WriteLn('CompareTimestamp ', a[i], ' ', b[i], ' ', CompareTimestamp(s, e));
  end;
end.
