{ An array bound whose evaluation fails is refused where the parse stands. }
var
  a: array[0..10 div 0] of Integer;
begin
  WriteLn(Length(a));
end.
