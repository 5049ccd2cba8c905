{ A set literal's range that reaches far past the set adds the part inside
  it: a constant upper bound of 3,000,000,000 or High(Int64) is not walked
  element by element (the compiler spent minutes on it), and a UInt64 bound
  of 2^63 or more, which reads as a negative Int64, lies above the set too
  (it gave an empty set); as a lower bound it leaves the range empty (it
  gave the set from 0). }
var
  sb: set of Byte;
  a1, a2: UInt64;
  big: Int64;
begin
  sb := [250..3000000000]; WriteLn(sb);
  sb := [250..High(Int64)]; WriteLn(sb);
  sb := [253..18446744073709551615]; WriteLn(sb);
  sb := [-5..2]; WriteLn(sb);
  a1 := 250; a2 := 9223372036854775808;
  sb := [a1..a2]; WriteLn(sb);
  a2 := High(UInt64);
  sb := [a1..a2]; WriteLn(sb);
  a2 := 252;
  sb := [a1..a2]; WriteLn(sb);
  big := 3000000000;
  sb := [254..big]; WriteLn(sb);
  sb := [18446744073709551615..3]; WriteLn(sb);
  a1 := High(UInt64);
  sb := [a1..a1]; WriteLn(sb);
  sb := [a1..2]; WriteLn(sb);
  a1 := 3;
  sb := [a1..5]; WriteLn(sb);
end.
