begin
  __Version__ := '9.9.9';
  WriteLn('not run');
end.
