{ A constant whose evaluation fails is refused at its expression. }
const
  Columns = 0;
  PerRow = 120 div Columns;
begin
  WriteLn(PerRow);
end.
