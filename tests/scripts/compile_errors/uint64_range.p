{ Array bounds past High(Int64) cannot be held: the range is refused, not
  turned into -6..-1. }
var
  a: array[18446744073709551610..18446744073709551615] of Integer;
begin
  WriteLn(Low(a), ' ', High(a));
end.
