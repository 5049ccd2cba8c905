{ A real literal too large for the argument list's variants is an overflow
  the script can catch, at each use; nothing of the folded list is left
  behind. }
uses strings;
var
  i: Integer;
begin
  for i := 1 to 2 do
  try
    WriteLn(Format('%s', [1.0E4000]));
  except
    WriteLn(i, ': ', Exception.ClassName, ' ', Exception.Message);
  end;
  try
    WriteLn(Format('%e|%d', [1.0E300 * 1.0E300, 5]));
  except
    WriteLn(Exception.ClassName, ' ', Exception.Message);
  end;
  WriteLn(Format('%.1e', [1.0E300]));
end.
