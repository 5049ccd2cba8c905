procedure Stop;
begin
  WriteLn('stopping');
  Halt;
  WriteLn('no');
end;

begin
  WriteLn('before');
  Stop;
  WriteLn('no');
end.
