{ An initial value the variable's type does not take is refused at the
  value. }
var
  total: Integer = 0;
  count: Integer = 'ten';
begin
  WriteLn(count + total);
end.
