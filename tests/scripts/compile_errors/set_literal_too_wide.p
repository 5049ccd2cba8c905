{ A set literal over a type that reaches past 255 is refused at the literal. }
type
  TBig = 0..1000;
var
  x: TBig;
begin
  x := 5;
  WriteLn(5 in [x..x]);
end.
