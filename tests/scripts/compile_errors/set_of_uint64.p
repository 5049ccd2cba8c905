{ A set of UInt64 is refused with its position. }
var s: set of UInt64;
begin
end.
