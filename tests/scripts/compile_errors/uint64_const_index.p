{ A UInt64 constant past High(Int64) is refused as an index, not read as -2. }
var
  a: array[-2..2] of Integer;
begin
  a[18446744073709551614] := 5;
  WriteLn(a[-2]);
end.
