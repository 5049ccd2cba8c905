{ Text beyond the range of a Double is no Double: atof raises the overflow
  that reading it into a Double variable raises, and StrToArray stores 0, as
  for any text that is no number; neither gives an infinity. }
uses stdlib;
var d: Double; a: TDoubleArray;
begin
  try d := StrToFloat('1.0e400'); WriteLn('StrToFloat: ', d);
  except WriteLn('StrToFloat: ', Exception.ClassName, ' ', Exception.Message); end;
  try d := atof('1.0e400'); WriteLn('atof: ', d);
  except WriteLn('atof: ', Exception.ClassName, ' ', Exception.Message); end;
  try d := atof('-1.0e309'); WriteLn('atof: ', d);
  except WriteLn('atof: ', Exception.ClassName, ' ', Exception.Message); end;
  WriteLn('atof: ', atof('1.5e300'), ' ', atof('-2.5'));
  StrToArray('[1.0e400, 1.0e5000, 2.5, -1e309, 1e308]', a);
  WriteLn('StrToArray: ', a[0], ' ', a[1], ' ', a[2], ' ', a[3], ' ', a[4]);
end.
