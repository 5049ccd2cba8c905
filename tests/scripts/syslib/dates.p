var t: TTimeStamp; d: TDateTime;
begin
  t := 0; WriteLn(UnixToDateTime(t));
  t := 86400; WriteLn(UnixToDateTime(t));
  t := 43200; WriteLn(UnixToDateTime(t));
  d := 25569.5; WriteLn(DateTimeToUnix(d));
  d := 25570; WriteLn(DateTimeToUnix(d));
  { 337.5 and 1012.5 seconds exactly: halves go to the even second }
  d := 25569 + 1 / 256; WriteLn(DateTimeToUnix(d));
  d := 25569 + 3 / 256; WriteLn(DateTimeToUnix(d));
  { the last second an Int64 holds, then counts it cannot hold: an invalid
    operation, never a stamp of 1970 }
  d := 1.0e14; WriteLn(DateTimeToUnix(d));
  d := 1.0e15;
  try WriteLn(DateTimeToUnix(d)); except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  d := -1.0e300;
  try WriteLn(DateTimeToUnix(d)); except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
end.
