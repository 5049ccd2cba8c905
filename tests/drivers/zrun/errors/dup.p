var x: Int64;
var x: Int64;
begin
end.
