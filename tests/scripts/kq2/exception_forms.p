begin
  try raise 'boom' except WriteLn(Exception.ToString, '|', Exception.Column) end;
  try WriteLn(1 div (Exception.Column - Exception.Column)) except WriteLn(Exception.ClassName, ' ', Ord(Exception.ExceptionType), ' ', Exception.ToString) end;
end.
