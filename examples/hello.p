program hello;
begin
  WriteLn('Hello from Vantrel');
end.
