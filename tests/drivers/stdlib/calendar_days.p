{ Every day from 1900-01-01 to 2100-12-31: the stamp's date text, DayOfWeek,
  WeekOfYear, DayOfYear, ToJulian and GetDOW. }
uses datetime;
var st, last: TTimestamp; y, m, d: Word;
begin
  st := DateTimeToUnix(EncodeDate(1900, 1, 1));
  last := DateTimeToUnix(EncodeDate(2100, 12, 31));
  while Int64(st) <= Int64(last) do
  begin
    GetDate(st, y, m, d);
    WriteLn(Copy(TimestampToStr(st), 1, 10), ' ', DayOfWeek(st), ' ', WeekOfYear(st), ' ', DayOfYear(st), ' ',
            ToJulian(st), ' ', GetDOW(y, m, d));
    st := st + 86400;
  end;
end.
