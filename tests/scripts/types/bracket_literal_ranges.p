program bracket_literal_ranges;
{ Ranges in bracket literals keep 64-bit values. }
type TA = array of Int64;
var a: TA; b: array[0..2] of Int64; n: Int64;
begin
  a := [3000000000..3000000002];
  WriteLn(Length(a), ' ', a[0], ' ', a[2]);
  b := [3000000000..3000000002];
  WriteLn(b[0], ' ', b[2]);
  n := 3000000001;
  if n in [3000000000..3000000002] then WriteLn('in');
  a := [-3000000002..-3000000000];
  WriteLn(Length(a), ' ', a[0], ' ', a[2]);
end.
