program dates_and_hashes;
{ Dates and times from the datetime unit, and checksums and digests from
  the hashes unit.  The datetime unit has two kinds of date: TDateTime
  (days since 1899-12-30, a Double, as in Delphi) and TTimestamp (seconds
  since 1970-01-01, an unsigned 64-bit integer); most of its routines take
  a TTimestamp. }
uses datetime, hashes;

var
  d: TDateTime;
  t, christmas: TTimestamp;
begin
  d := EncodeDate(2024, 2, 28);
  WriteLn(FormatDateTime('yyyy-mm-dd', d), ' is a ', FormatDateTime('dddd', d));
  WriteLn('two days later: ', FormatDateTime('yyyy-mm-dd', d + 2));

  SetDate(t, 2024, 2, 28);
  SetDate(christmas, 2024, 12, 25);
  WriteLn(FormatTimestamp('yyyy-mm-dd', t), ' is day ', DayOfYear(t), ' of the year, ',
    DaySpan(t, christmas), ' days before Christmas');
  t := AdjustDays(t, 2);
  WriteLn('two days later: ', FormatTimestamp('yyyy-mm-dd', t));

  WriteLn('MD5 of "abc": ', MD5('abc'));
  WriteLn('SHA-256 of "abc": ', SHA256('abc'));
  WriteLn('CRC-32 of "abc": ', CRC32('abc', 0));
end.
