{$HINTS ON}
var x: Int64;
begin
end.
