var
  a, b: Int32;
begin
  try
    WriteLn('before');
    raise 'boom';
    WriteLn('not reached');
  except
    WriteLn('caught');
  end;
  try
    WriteLn('body');
  finally
    WriteLn('finally');
  end;
  a := 1;
  b := 0;
  try
    a := a div b;
  except
    WriteLn('div caught');
  end;
  WriteLn(a);
end.
