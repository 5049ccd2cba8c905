var s: String;
begin
  s := ReadLn;
  WriteLn('[', s, ']');
end.
