var n: Integer;
begin
  try
    n := StrToInt('x');
  except
    WriteLn(Exception.ClassName, ' ', Ord(Exception.ExceptionType));
    WriteLn(Exception.Message);
    WriteLn(Exception.Filename, ' ', Exception.Line);
  end;
  try raise 'boom'; except WriteLn(Exception.ClassName, ' ', Ord(Exception.ExceptionType)); end;
  WriteLn(Integer(EAbort), ' ', Integer(EConvertError), ' ', Integer(zrException), ' ', Integer(EUpdateError));
  WriteLn(Integer(High(ExceptionType)), ' ', SizeOf(ExceptionType));
end.
