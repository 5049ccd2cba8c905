begin
  WriteLn('a');
  raise 'boom';
  WriteLn('b');
end.
