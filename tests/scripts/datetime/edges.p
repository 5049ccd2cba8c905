program edges;
{ Sums at the ends of the stamp range wrap as the stamps do; dates beyond
  the 64-bit range compare by their days; an empty format is "c". }
uses datetime, math, strings;
var
  t: TTimestamp;
  dt: TDateTime;
begin
  t := 9223372036854775807;
  WriteLn(WithinPastDays(t, 0, 65535), ' ', WithinPastMonths(t, 0, 65535));
  WriteLn(ToApple(t), ' ', AppleToTimestamp(-9223372036854775807 - 1));
  WriteLn(CompareDatetime(1.0e19, 0), ' ', CompareDatetime(0, 1.0e19), ' ',
          CompareDatetime(1.0e300, -1.0e300), ' ', CompareDatetime(Infinity, 0), ' ',
          CompareDatetime(2.9, 2.1));
  try
    WriteLn(CompareDatetime(NaN, 0));
  except
    WriteLn(Exception.ClassName);
  end;
  try
    WriteLn(ToApple(1.0e300));
  except
    WriteLn(Exception.ClassName);
  end;
  dt := EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 9, 0);
  WriteLn('[', FormatDateTime('', dt), '] [', FormatDateTime('c', dt), ']');
  WriteLn('[', FormatTimestamp('', 1709622249), '] [', Format('@@', [1709622249]), ']');
end.
