uses all, http, chains;
begin
  WriteLn('ok')
end.
