// A routine brought in by an include directive.
{$I core_text_include.inc}
var
  a: array of string;
begin
  SetLength(a, 2);
  a[1] := 'x';
  WriteLn(Twice(21), ' ', Length(a), a[1]);
end.
