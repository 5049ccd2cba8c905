var i: Integer;
begin
  GUnlock;
  GLock;
  WriteLn('held');
  GUnlock;
  for i := 1 to 3 do
  begin
    GLock;
    GUnlock;
  end;
  GLock;
  try
    GLock;
  except
    WriteLn('second GLock refused');
  end;
  GUnlock;
  WriteLn('done');
end.
