begin
  Assert(False);
  WriteLn('after the assertion');
end.
