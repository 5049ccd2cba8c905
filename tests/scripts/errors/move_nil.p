var
  a: array[0..3] of Byte;
  p: Pointer;
begin
  p := nil;
  a[0] := 1;
  try
    Move(p^, a, 4);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
  end;
  WriteLn(a[0]);
  Move(a, p^, 4);
  WriteLn('not reached');
end.
