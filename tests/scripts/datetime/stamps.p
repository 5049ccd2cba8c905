{ Stamps, their parts and the fixed texts.  T1 is 2024-03-05 07:04:09. }
uses datetime;
var
  T1, st, U: TTimestamp; y, m, d, h, n, s, ms, dow: Word; i: Integer;
  dt: TDateTime; days: array of Word;
begin
  T1 := 1709622249;
  st := 0;
  WriteLn('TimestampToStr(0)    ', TimestampToStr(st));
  WriteLn('TimestampAsString(0) ', TimestampAsString(st));
  WriteLn('TimestampToStr(T1)   ', TimestampToStr(T1));
  WriteLn('parts ', GetYears(T1), ' ', GetMonths(T1), ' ', GetDays(T1), ' ', GetHours(T1), ' ',
          GetMinutes(T1), ' ', GetSeconds(T1));
  GetDate(T1, y, m, d); WriteLn('GetDate ', y, ' ', m, ' ', d);
  GetTime(T1, h, n, s, ms); WriteLn('GetTime ', h, ' ', n, ' ', s, ' ', ms);
  GetDateTime(T1, y, m, d, h, n, s, ms); WriteLn('GetDateTime ', y, ' ', m, ' ', d, ' ', h, ' ', n, ' ', s, ' ', ms);
  st := 1576627200; WriteLn('TimestampAsBuild 2019-12-18 ', TimestampAsBuild(st));
  st := DateTimeToUnix(EncodeDate(1999, 1, 2)); WriteLn('TimestampAsBuild 1999-01-02 ', TimestampAsBuild(st));
  days := [1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 30, 31];
  for i := 0 to High(days) do
  begin
    st := 1704067200 + (days[i] - 1) * 86400;
    Write(GetDaysString(st), ' ');
  end;
  WriteLn;
  st := T1; SetTime(st, 10, 20, 30); WriteLn('SetTime ', TimestampToStr(st));
  st := T1; SetTime(st, 10, 20, 30, 700); WriteLn('SetTime 700 ', TimestampToStr(st));
  st := T1; SetTime(st, 10, 20, 30, 300); WriteLn('SetTime 300 ', TimestampToStr(st));
  st := T1; SetDate(st, 2000, 2, 29); WriteLn('SetDate ', TimestampToStr(st));
  st := 1704585600; WriteLn('DayOfWeek 2024-01-07 ', DayOfWeek(st));
  st := 1609632000; WriteLn('WeekOfYear 2021-01-03 ', WeekOfYear(st));
  st := 1609718400; WriteLn('WeekOfYear 2021-01-04 ', WeekOfYear(st));
  st := 1735603200; WriteLn('DayOfYear 2024-12-31 ', DayOfYear(st));
  WriteLn('DecodeDateFully ', DecodeDateFully(EncodeDate(2024, 1, 7), y, m, d, dow), ' ', y, ' ', m, ' ', d, ' ', dow);
  dt := EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 9, 0);
  ReplaceTime(dt, EncodeTime(10, 0, 0, 0)); WriteLn('ReplaceTime ', FormatDateTime('yyyy-mm-dd hh:nn:ss', dt));
  dt := EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 9, 0);
  ReplaceDate(dt, EncodeDate(2000, 1, 1)); WriteLn('ReplaceDate ', FormatDateTime('yyyy-mm-dd hh:nn:ss', dt));
  DecodeDate(dt, y, m, d); WriteLn('DecodeDate ', y, ' ', m, ' ', d);
  DecodeTime(dt, h, n, s, ms); WriteLn('DecodeTime ', h, ' ', n, ' ', s, ' ', ms);
  WriteLn('EncodeDate invalid ', EncodeDate(2023, 2, 29), ' EncodeTime invalid ', EncodeTime(24, 0, 0, 0));
  U := T1;
  WriteLn('TimestampAsString 1800 ', TimestampAsString(DateTimeToUnix(EncodeDate(1800, 6, 1))));
end.
