{ - -x is x wherever an expression stands: an argument of an overloaded
  routine as well as the right side of an assignment. }
var x: Integer; d: Double; s: string;
begin
  x := 5;
  x := - -x;
  WriteLn(x);
  WriteLn(- -x);
  d := 2.5;
  WriteLn(- -d);
  s := IntToStr(- -x);
  WriteLn(s, 3 - -x, - - -x);
end.
