{ A default value the parameter's type does not take is refused at the
  value, whether or not a call ever leaves the argument out. }
procedure Show(Count: Integer = 'ten');
begin
  WriteLn(Count);
end;

begin
  WriteLn('never called without its argument');
  Show(3);
end.
