{ The clock: values are compared, never printed. }
uses datetime, math;
var
  n, d, t: TDateTime; y, m, dd, wd, h, mi, s, s100: Word; t0, t1: UInt64; a, b: String; ok: Boolean;
begin
  n := Now; d := Date; t := Time;
  WriteLn('Date is Trunc(Now) ', (d = Trunc(n)) or (d = Trunc(n) + 1));
  WriteLn('Time is Frac(Now) within a second ', Abs(t - Frac(n)) < 1 / 86400);
  GetDate(y, m, dd, wd);
  WriteLn('GetDate is today ', EncodeDate(y, m, dd) = Trunc(Now), ' weekday ', wd = DayOfWeek(DateTimeToUnix(Now)) - 1);
  GetTime(h, mi, s, s100);
  WriteLn('GetTime ranges ', (h < 24) and (mi < 60) and (s < 60) and (s100 < 100));
  t0 := GetTickCount64;
  Sleep(100);
  t1 := GetTickCount64;
  WriteLn('Sleep(100) advances the ticks by 100 or more ', t1 - t0 >= 100);
  a := NowAsString; b := NowAsString(True);
  WriteLn('NowAsString ', Length(a), ' ', a[5], a[8], a[11], a[14], a[17]);
  WriteLn('NowAsString(True) ', Length(b), ' ', b[20]);
  WriteLn('GetAge of today ', GetAge(DateTimeToUnix(Now)), ', of a day in 2999 ', GetAge(DateTimeToUnix(EncodeDate(2999, 1, 1))));
  ok := GetTickCount <= 4294967295;
  WriteLn('GetTickCount ', ok);
end.
