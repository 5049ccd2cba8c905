var i: Integer;
procedure Stop(code: Word);
begin
  Write('stop ', code);
  Halt(code);
  WriteLn('not here');
end;
begin
  for i := 1 to 3 do
  begin
    Write(i, ' ');
    if i = 2 then Stop(7);
  end;
  WriteLn('not here either');
end.
