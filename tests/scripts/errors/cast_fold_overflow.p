{ A cast of a constant that does not fit its type is not folded: the
  error comes at run time, where the statement runs, as for a variable,
  and the compiler keeps nothing of the attempt (the sanitizer build
  checks that no memory is left behind). }
var
  x: Single;
  c: Currency;
  n: Integer;
  d: Double;
begin
  d := 1.0e300;
  try x := Single(1.0e300); except WriteLn('constant: ', Exception.Message); end;
  try x := Single(d); except WriteLn('variable: ', Exception.Message); end;
  try c := Currency(1.0e300); except WriteLn('Currency: ', Exception.Message); end;
  try n := Integer(Single(1.0e300)); except WriteLn('nested: ', Exception.Message); end;
  x := Single(1.5e30);
  WriteLn(x > 1.0e30);
end.
