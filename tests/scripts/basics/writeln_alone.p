begin
  Write('a');
  WriteLn;
  WriteLn;
  WriteLn('b');
end.
