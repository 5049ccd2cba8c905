{ An enumeration value is held in 4 bytes: a member of 5,000,000,000 is
  refused, not cut to 705032704. }
type TE = (a = 1, b = 5000000000);
var e: TE;
begin
  e := b;
  WriteLn(Ord(e));
end.
