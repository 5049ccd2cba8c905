uses marked;
begin
  WriteLn('ok')
end.
