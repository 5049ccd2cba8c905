function Twice(x: Int32): Int32;
begin
  if x > 0 then Exit(x * 2);
  Result := -1;
end;

procedure Early(x: Int32);
begin
  if x = 0 then Exit;
  WriteLn('early ', x);
end;

begin
  WriteLn(Twice(5));
  WriteLn(Twice(0));
  Early(0);
  Early(1);
  try
    WriteLn('main');
    Exit;
    WriteLn('no');
  finally
    WriteLn('main finally');
  end;
  WriteLn('no');
end.
