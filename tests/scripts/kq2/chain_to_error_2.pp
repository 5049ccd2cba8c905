begin
  WriteLn('second');
  raise 'late';
end.
