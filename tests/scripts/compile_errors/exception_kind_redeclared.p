{ An exception kind is a global name: a script cannot declare it again. }
var EDivByZero: Integer;
begin
  WriteLn(EDivByZero);
end.
