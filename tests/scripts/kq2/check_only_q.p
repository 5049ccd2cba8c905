// Checked only: the script is compiled and not run, so the file made
// beforehand stays and no file is written.
uses environment;
begin
  WriteLn('ran');
  DeleteFile('keep.txt');
  SaveToFile('written.txt', 'x');
end.
