begin
  WriteLn('not run');
end.
