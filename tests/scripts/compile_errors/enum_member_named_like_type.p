program enum_member_named_like_type;
{ A member of an enumeration that takes the name of the type being
  declared is the duplicate, reported where the member stands: here in a
  routine's type section, in the enumeration of a set. }
procedure Run;
type
  TModes = set of (Idle, Busy, TModes);
var
  m: TModes;
begin
  m := [];
  WriteLn(m = []);
end;

begin
  Run;
end.
