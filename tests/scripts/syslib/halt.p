begin
  WriteLn('a');
  Halt(3);
  WriteLn('b');
end.
