{ The lowest Int64 as the index of a constant string is out of range, and
  the message shows it as written. }
const cs = 'abc';
begin
  WriteLn(cs[Low(Int64)]);
end.
