program dot_without_field;
{ A dot followed by no field name: the error names where the name should be. }
type TRec = record x: Integer; end;
var q: TRec;
begin
  q. := 1;
end.
