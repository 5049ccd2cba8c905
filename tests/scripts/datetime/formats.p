{ Formatting, parsing and epochs under the C locale. }
uses datetime;
var
  dt: TDateTime; T1, st: TTimestamp; i: Integer; pats, texts: array of String;
  yy, mm, dd: Word;
const
  yearOffsets: array[0..5] of Integer = [-51, -50, -1, 0, 49, 50];

function YearOfDate(d: TDateTime): Integer;
var y, m, dd: Word;
begin
  DecodeDate(d, y, m, dd);
  Result := y;
end;

begin
  dt := EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 9, 45);
  T1 := 1709622249;
  pats := ['yyyy-mm-dd hh:nn:ss.zzz', 'dddd, mmmm d, yyyy', 'ddd d mmm yy', 'h:mm am/pm', 'hh:mm', 'c', '"at" hh',
           'ddddd t', 'hhh:nnn:sss', 'mmmmm', 'tt|tttt', 'cc', 'z|zz|zzz|zzzz', 'dddddddd'];
  for i := 0 to High(pats) do WriteLn('FormatDateTime ', pats[i], ' = ', FormatDateTime(pats[i], dt));
  WriteLn('FormatTimestamp ', FormatTimestamp('YYYY-MM-DD HH:NN:SS', T1));
  WriteLn('StrToDate 03/05/24 ', StrToDate('03/05/24') = EncodeDate(2024, 3, 5));
  WriteLn('StrToDate 3/5/2024 ', StrToDate('3/5/2024') = EncodeDate(2024, 3, 5));
  WriteLn('StrToTime 07:04:09 ', StrToTime('07:04:09') = EncodeTime(7, 4, 9, 0));
  WriteLn('StrToDateTime ', StrToDateTime('03/05/2024 07:04') = EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 0, 0));
  texts := ['2024-03-05', '02/30/2024', ''];
  for i := 0 to High(texts) do
    try
      StrToDate(texts[i]);
      WriteLn('no error');
    except
      WriteLn(Exception.ClassName, ': ', Exception.Message);
    end;
  try StrToTime('25:00'); except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  try StrToDateTime('x'); except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  WriteLn('Def ', StrToDateDef('x', 1.5), ' ', StrToTimeDef('x', 0.25), ' ', StrToDateTimeDef('x', 2),
          ' ', StrToDateDef('01/01/00', 1.5));
  st := 0;
  WriteLn('ToApple(0) ', ToApple(st), ' ToApple(1970-01-01) ', ToApple(EncodeDate(1970, 1, 1)),
          ' AppleToTimestamp ', AppleToTimestamp(2082844800));
  WriteLn('ToJulian ', ToJulian(EncodeDate(2000, 1, 1) + 0.75), ' ', ToJulian(DateTimeToUnix(EncodeDate(2000, 1, 1) + 0.75)));
  WriteLn('JulianToTimeStamp ', JulianToTimeStamp(2451545.0), ' ', JulianToTimeStamp(2451544.4));
  try JulianToTimeStamp(1.0E20); except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  WriteLn('after the errors ', TimestampToStr(T1));
  { A two-digit year lies from 50 years back to 49 ahead of this year. }
  DecodeDate(Date, yy, mm, dd);
  for i := 0 to High(yearOffsets) do
    WriteLn('two-digit year ', yearOffsets[i], ' -> ',
            YearOfDate(StrToDate('01/01/' + Copy(IntToStr(100 + (yy + yearOffsets[i]) mod 100), 2, 2))) - yy);
end.
