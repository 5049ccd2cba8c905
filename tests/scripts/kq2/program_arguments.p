// The words after the script are the program's arguments; a second file
// name is ignored by kq2 itself.
var i: Integer;
begin
  WriteLn(ParamCount);
  for i := 1 to ParamCount do WriteLn(i, ' ', ParamStr(i));
  WriteLn('[', ParamStr(ParamCount + 1), ']');
end.
