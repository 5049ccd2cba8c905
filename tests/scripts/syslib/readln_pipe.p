var s: String;
begin
  s := ReadLn;
  WriteLn('[', s, ']');
  s := ReadLn;
  WriteLn('[', s, ']');
  s := ReadLn(3);
  WriteLn('[', s, ']');
  s := ReadLn;
  WriteLn('[', s, ']');
end.
