{ Objects a script writes to and never frees: what they still buffer
  reaches their files when the run ends (a logger's cached lines, a binary
  file's buffer). }
uses logging, environment;
var
  L: TLogging;
  B: TBinaryFileClass;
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

  WriteLn('log file before the end: ', FileExists('left.log'));
  WriteLn('binary file before the end: ', FileSize('left.bin'));
end.
