begin
  Break;
  WriteLn('not run');
end.
