begin
  Assert(False, 'no');
  WriteLn('no');
end.
