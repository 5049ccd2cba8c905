program declaration_without_semicolon;
{ A declaration whose semicolon is left out keeps its place in the error. }
var
  count: Integer;
  count: Integer
begin
  WriteLn(count);
end.
