begin
  try RuntimeErrorDivideByZero; except WriteLn('caught'); end;
  try RuntimeError(2); except WriteLn('caught 2'); end;
  try Abstract; except WriteLn('caught abstract'); end;
  try StrToInt('x'); except WriteLn('caught conversion'); end;
  WriteLn('end');
end.
