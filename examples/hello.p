program hello;
begin
  WriteLn('Hello from ', __Engine__, ' ', __Version__);
  WriteLn('Running ', ExecFilename);
end.
