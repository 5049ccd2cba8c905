{ Objects and files a script writes to and never frees or closes: what
  they still buffer reaches their files when the run ends (a logger's
  cached lines, a binary file's buffer, an INI file's cached updates, a
  text file's buffer). }
uses logging, environment, inifiles;
var
  L: TLogging;
  B: TBinaryFileClass;
  I: TIniFile;
  T: TextFile;
  S: String;
begin
  L.Init;
  L.setLogFilename('left.log');
  L.Writeln('first line');
  L.Writeln('second line');

  B.Init;
  B.OpenBinaryFile('left.bin', 2);
  S := 'binary bytes';
  B.BlockWrite(S, Length(S));

  I.Init('left.ini');
  I.setCacheUpdates(True);
  I.WriteString('run', 'state', 'left alive');

  AssignText(T, 'left.txt');
  Rewrite(T);
  WriteLnText(T, 'text line');

  WriteLn('log file before the end: ', FileExists('left.log'));
  WriteLn('binary file before the end: ', FileSize('left.bin'));
end.
