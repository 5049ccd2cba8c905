uses math, strings;
var s: String;
begin
  s := 'a b';
  WriteLn(strings.Fetch(s), '|', s, '|', math.Pi, '|', math.Kila);
end.
