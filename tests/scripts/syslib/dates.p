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
end.
