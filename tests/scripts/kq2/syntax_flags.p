// -t and -q together: checked, not run.
begin
  WriteLn('not run');
end.
