program http_location_read;
uses http;
var r: TQuellinResponse;
begin
  r.Init;
  WriteLn(r.getLocation);
end.
