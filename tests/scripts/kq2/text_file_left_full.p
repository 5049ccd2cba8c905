{ A text file the script never closes, whose last flush at the end of the
  run fails (a full device): the run ends with the error, told at the
  program's end, not with success. }
var
  T: TextFile;
begin
  AssignText(T, '/dev/full');
  Rewrite(T);
  WriteLnText(T, 'lost unless told');
  WriteLn('written, IOResult ', IOResult);
end.
