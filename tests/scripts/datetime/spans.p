{ Shifts, spans, tests, holidays and phrases over stamps. }
uses datetime;
var
  st, t2: TTimestamp; i: Integer; w: Word;
  starts, ends: array of TTimestamp;
  offsets: array of Int64; ahead: array of Int64;

function Stamp(y, m, d: Word): TTimestamp;
begin
  Result := DateTimeToUnix(EncodeDate(y, m, d));
end;

function At(y, m, d, h, n, s: Word): TTimestamp;
begin
  Result := DateTimeToUnix(EncodeDate(y, m, d) + EncodeTime(h, n, s, 0));
end;

begin
  WriteLn('AdjustMonths ', TimestampToStr(AdjustMonths(Stamp(2024, 1, 31), 1)));
  WriteLn('AdjustYears ', TimestampToStr(AdjustYears(Stamp(2024, 1, 1), 1)));
  st := 0;
  WriteLn('AdjustSeconds -1 ', TimestampToStr(AdjustSeconds(st, -1)));
  WriteLn('AdjustDays/Hours/Minutes ', TimestampToStr(AdjustMinutes(AdjustHours(AdjustDays(st, 2), 3), 4)));
  st := 1709622249;
  WriteLn('DaysBetween(T, T) ', DaysBetween(st, st));
  t2 := st + 3 * 86400;
  WriteLn('DaySpan 3 days ', DaySpan(st, t2), ' DaysBetween ', DaysBetween(st, t2), ' reversed ', DaySpan(t2, st));
  starts := [Stamp(2023, 11, 15), Stamp(2024, 2, 1), Stamp(2024, 3, 1)];
  ends := [Stamp(2024, 2, 1), Stamp(2024, 2, 28), Stamp(2023, 1, 1)];
  for i := 0 to 2 do WriteLn('MonthsBetween ', TimestampToStr(starts[i]), ' ', TimestampToStr(ends[i]), ' ',
                             MonthsBetween(starts[i], ends[i]));
  w := 7;
  WriteLn('WithinPastDays 7 ', WithinPastDays(st, st + 7 * 86400, w), ' 6 ', WithinPastDays(st, st + 6 * 86400, w));
  w := 1;
  WriteLn('WithinPastMonths ', WithinPastMonths(st, st + 30 * 86400, w), ' ', WithinPastMonths(st, st + 29 * 86400, w));
  WriteLn('DaysInThisMonth ', DaysInThisMonth(2, 2024), ' ', DaysInThisMonth(2, 2023), ' ', DaysInThisMonth(13, 2024),
          ' ', DaysInThisMonth(0, 2024));
  WriteLn('WeeksInThisYear ', WeeksInThisYear(2020), ' ', WeeksInThisYear(2021), ' DaysInThisYear ', DaysInThisYear(2024),
          ' ', DaysInThisYear(2100));
  WriteLn('CompareTimestamp ', CompareTimestamp(At(2024, 3, 5, 8, 0, 0), At(2024, 3, 5, 20, 0, 0)), ' ',
          CompareTimestamp(At(2024, 3, 5, 23, 59, 59), At(2024, 3, 6, 0, 0, 0)), ' ',
          CompareTimestamp(At(2024, 3, 6, 0, 0, 0), At(2024, 3, 5, 23, 59, 59)));
  WriteLn('CompareDatetime ', CompareDatetime(EncodeDate(2024, 3, 5) + 23 / 24, EncodeDate(2024, 3, 4) + 1 / 24));
  WriteLn('IsNoon ', IsNoon(At(2024, 3, 5, 12, 59, 59)), ' ', IsNoon(At(2024, 3, 5, 11, 59, 59)),
          ' IsMidnight ', IsMidnight(At(2024, 3, 5, 0, 30, 0)));
  WriteLn('IsAM ', IsAM(At(2024, 3, 5, 11, 59, 59)), ' IsPM ', IsPM(At(2024, 3, 5, 12, 0, 0)),
          ' IsAM(DT) ', IsAM(EncodeDate(2024, 3, 5) + 0.75), ' IsPM(DT) ', IsPM(EncodeDate(2024, 3, 5) + 0.75));
  WriteLn('IsWeekday ', IsWeekday(Stamp(2024, 1, 8)), ' IsWeekend ', IsWeekend(Stamp(2024, 1, 7)),
          ' ', IsWeekend(Stamp(2024, 1, 8)));
  WriteLn('IsLeapYear(DT) ', IsLeapYear(EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 900)),
          ' IsLeapYear(T) ', IsLeapYear(Stamp(2024, 12, 31)));
  WriteLn('GetDOW ', GetDOW(2024, 1, 7), ' ', GetDOW(1599, 12, 31), ' ', GetDOW(2023, 2, 29), ' ', GetDOW(4000, 12, 31),
          ' ', GetDOW(4001, 1, 1));
  WriteLn('GetDOWString ', GetDOWString(3), ' ', GetDOWString(0), ' ', GetDOWString(7), ' ', GetDOWString(-1));
  WriteLn('Easter ', WhenIsEaster(2024), ' ', WhenIsEaster(2100), ' ', TimestampToStr(WhenIsEaster(2000)),
          ' ', TimestampToStr(WhenIsEaster(2025)));
  WriteLn('Christmas ', WhenIsChristmasDay(2024), ' NewYear ', WhenIsNewYearsDay(2024));
  WriteLn(TimestampToStr(WhenIsValentinesDay(2024)), ' ', TimestampToStr(WhenIsIndependenceDay(2024)), ' ',
          TimestampToStr(WhenIsChristmasEveDay(2024)), ' ', TimestampToStr(WhenIsNewYearsEveDay(2024)));
  offsets := [0, 60, 61, 120, 3600, 3601, 5400, 86400, 2000000];
  for i := 0 to High(offsets) do WriteLn('ElapsedToStr +', offsets[i], ' "', ElapsedToStr(st, st + offsets[i]), '"');
  offsets := [60, 61, 3600, 86400, 100000, 700000, 2000000];
  for i := 0 to High(offsets) do WriteLn('ElapsedToStr -', offsets[i], ' "', ElapsedToStr(st + offsets[i], st), '"');
  { Beyond 32 bits the distance still counts. }
  WriteLn('ElapsedToStr 2^32+61 "', ElapsedToStr(st, st + 4294967357), '"');
  ahead := [5, 65, 3600, 86405, 90061, 4294967357];
  for i := 0 to High(ahead) do WriteLn('ElapsedTime +', ahead[i], ' "', ElapsedTime(st, st + ahead[i]), '"');
  WriteLn('ElapsedTime -5 "', ElapsedTime(st + 5, st), '"');
end.
