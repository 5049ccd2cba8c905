program before_1900;
{ Moments before 1899-12-30 carry their time of day: a stamp of such a
  moment reads back as its own day and time, SetDate keeps the time of day,
  and DateTimeToUnix and UnixToDateTime agree with the run-time's reading
  of a negative date-time (its day, then the time as the fraction's size).
  A time of day that rounds to a whole day decodes as the next midnight. }
uses datetime, strings;
var
  t: TTimestamp;
  i: Int64;
  dt: TDateTime;
  h, n, s, ms, y, m, d: Word;
begin
  i := -2209161601;   { 1899-12-29 23:59:59 }
  t := i;
  WriteLn(TimestampToStr(t), ' hour=', GetHours(t), ' dow=', DayOfWeek(t));
  i := -2209075200;   { 1899-12-31 00:00:00, after the turn: as before }
  t := i;
  WriteLn(TimestampToStr(t));
  t := 0;
  SetDate(t, 1850, 3, 4);
  t := AdjustHours(t, 5);
  WriteLn(TimestampToStr(t), ' ', Format('@yyyy-mm-dd hh:nn@', [Int64(t)]), ' ', Int64(t));
  SetDate(t, 2000, 1, 1);
  WriteLn(TimestampToStr(t));
  SetDate(t, 1066, 10, 14);
  SetTime(t, 9, 30, 15);
  WriteLn(TimestampToStr(t), ' ', Int64(t));

  { the run-time's reading: -1.25 is 1899-12-29 06:00 }
  i := Int64(DateTimeToUnix(-1.25));
  WriteLn(i, ' ', FormatDateTime('yyyy-mm-dd hh:nn:ss', UnixToDateTime(i)));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', UnixToDateTime(-2209161601)));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', -0.25));

  dt := EncodeDate(2024, 12, 31) + 0.99999999999;
  DecodeTime(dt, h, n, s, ms);
  WriteLn(h, ':', n, ':', s, '.', ms);
  DecodeDate(dt, y, m, d);
  WriteLn(y, '-', m, '-', d);
end.
