{ The literal -9223372036854775808 (a UInt64 of its bits) is Low(Int64) as a
  lower bound, as it always was. }
type T = -9223372036854775808..0;
var a: array[-9223372036854775808..-9223372036854775806] of Byte;
begin
  WriteLn(Low(T), ' ', High(T), ' ', Length(a));
end.
