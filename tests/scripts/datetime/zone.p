{ A zone one hour east of UTC (see zone.env): the UTC and file-time routines. }
uses datetime;
var st: TTimestamp; dt: TDateTime; ft: Longint;
begin
  WriteLn('GetLocalTimeOffset ', GetLocalTimeOffset);
  st := 3600; WriteLn('TimestampToUTC(3600) ', TimestampToUTC(st));
  st := 0; WriteLn('UTCToTimestamp(0) ', UTCToTimestamp(st));
  dt := EncodeDate(2024, 3, 5) + 0.5;
  WriteLn('DateTimeToUTC ', FormatDateTime('yyyy-mm-dd hh:nn', DateTimeToUTC(dt)));
  WriteLn('UTCToDateTime ', FormatDateTime('yyyy-mm-dd hh:nn', UTCToDateTime(dt)));
  ft := 0; WriteLn('FromFileTime(0) ', FromFileTime(ft));
  st := 3600; WriteLn('ToFileTime(3600) ', ToFileTime(st));
end.
