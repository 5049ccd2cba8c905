program apple_before_1900;
{ ToApple of a date-time counts the seconds between 1904-01-01 00:00 and the
  moment without sign; before 1899-12-30 the moment is the day, then the
  time of day as the size of the fraction (-1.25 is 1899-12-29 06:00, and
  -0.5 is 1899-12-30 12:00). }
uses datetime;
var
  i: Integer;
  values: array of TDateTime;

function At(y, m, d, h, n, s: Word): TDateTime;
begin
  Result := EncodeDate(y, m, d);
  ReplaceTime(Result, EncodeTime(h, n, s, 0));
end;

begin
  values := [-1.25, -0.5, 0, At(1899, 12, 29, 23, 59, 59), At(1850, 6, 1, 18, 0, 0), At(1, 1, 1, 12, 30, 15),
             At(1903, 12, 31, 23, 59, 59), At(1904, 1, 1, 0, 0, 1), At(1950, 6, 1, 18, 0, 0)];
  for i := 0 to High(values) do
    WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', values[i]), ' ', ToApple(values[i]));
end.
