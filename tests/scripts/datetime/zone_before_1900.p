program zone_before_1900;
{ DateTimeToUTC and UTCToDateTime move the moment by the zone's offset (one
  hour east of UTC, see the .env file) under the run-time's reading of a
  date-time: before 1899-12-30 the day, then the time as the size of the
  fraction.  A time of day alone that crosses midnight lands on 1899-12-29,
  a negative value and a value across 1899-12-30 keep their day and time,
  a moment with milliseconds keeps them, and a shift that lands on a
  midnight gives that midnight. }
uses datetime;
const
  F = 'yyyy-mm-dd hh:nn:ss.zzz';
var
  i: Integer;
  d: TDateTime;
  values: array of TDateTime;

function At(y, m, dd, h, n, s, ms: Word): TDateTime;
begin
  Result := EncodeDate(y, m, dd);
  ReplaceTime(Result, EncodeTime(h, n, s, ms));
end;

begin
  values := [EncodeTime(0, 30, 0, 0), -0.1, -1.25, At(1899, 12, 29, 23, 30, 0, 0), At(1850, 6, 1, 6, 0, 0, 250),
             At(1850, 6, 1, 0, 15, 0, 0), At(1, 1, 1, 12, 0, 0, 0), At(2024, 3, 5, 12, 0, 0, 0),
             { moments whose shift lands on a midnight exactly }
             At(1899, 12, 29, 23, 0, 0, 0), At(1899, 12, 26, 23, 0, 0, 0), At(1850, 6, 1, 23, 0, 0, 0),
             At(1899, 12, 28, 1, 0, 0, 0)];
  for i := 0 to High(values) do
  begin
    d := values[i];
    WriteLn(FormatDateTime(F, d), ' UTC ', FormatDateTime(F, DateTimeToUTC(d)),
            ' local ', FormatDateTime(F, UTCToDateTime(d)));
  end;
end.
