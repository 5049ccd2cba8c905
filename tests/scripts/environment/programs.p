{ Running other programs: arguments arrive unsplit and unexpanded, output
  is collected, failures to start raise. }
uses environment;
var O: String;
begin
  WriteLn('before');
  ExecuteEx('/usr/bin/printf', ['%s|', 'a b', '$HOME', '*']);
  WriteLn;
  WriteLn('after');
  Execute('/bin/true');
  ExecuteRun('/bin/echo', ['a', 'b'], O);
  WriteLn('[', O, ']');
  ExecuteRun('/usr/bin/head', ['-c', '1000000', '/dev/zero'], O);
  WriteLn(Length(O));
  O := 'x';
  ExecuteRun('/bin/false', [], O);
  WriteLn('[', O, ']');
  try Execute('/nonexistent'); WriteLn('no error'); except WriteLn('Execute: ', Exception.ClassName, ' ', Exception.Message); end;
  try ExecuteEx('/nonexistent', []); WriteLn('no error'); except WriteLn('ExecuteEx: ', Exception.ClassName, ' ', Exception.Message); end;
  O := 'an earlier run''s text';
  try ExecuteRun('/nonexistent', [], O); WriteLn('no error'); except WriteLn('ExecuteRun: ', Exception.ClassName, ' ', Exception.Message); end;
  WriteLn('[', O, ']');
  try ExecuteRun('/bin/echo', ['a', 'sec'#0'.txt'], O); WriteLn('no error'); except WriteLn('NUL argument: ', Exception.ClassName, ' ', Exception.Message); end;
  try Execute('/bin/echo hi'); WriteLn('no error'); except WriteLn('command line: ', Exception.ClassName, ' ', Exception.Message); end;
  try Execute('no-such-program-here'); WriteLn('no error'); except WriteLn('bare name: ', Exception.ClassName, ' ', Exception.Message); end;
end.
