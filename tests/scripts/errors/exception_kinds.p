program exception_kinds;
{ The exception kinds of Exception.ExceptionType: a member named before
  the type, compared, shadowed by a local name, and given by a caught
  error. }
procedure Shadow;
var
  EConvertError: Integer;
begin
  EConvertError := 7;
  WriteLn('local: ', EConvertError);
end;
var
  k: ExceptionType;
  i: Integer;
begin
  WriteLn(Ord(EDivByZero) > 0, ' ', Ord(ExceptionType(0)));
  Shadow;
  try
    i := 0;
    i := 10 div i;
  except
    k := Exception.ExceptionType;
    WriteLn(k = EDivByZero, ' ', Exception.ClassName);
  end;
  try
    raise 'plain';
  except
    WriteLn(Ord(Exception.ExceptionType) = Ord(k));
  end;
end.
