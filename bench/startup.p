program startup;
{ Start-up: an almost empty script, so the time is kq2's start and the
  registration of the system library that every compile makes. }
begin
  WriteLn('ok');
end.
