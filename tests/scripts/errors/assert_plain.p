begin
  WriteLn('a');
  Assert(1 = 2);
  WriteLn('no');
end.
