{ The process class: states before a start, exit statuses, pipes, merged
  standard error, no console, working folders, suspend/resume/terminate and
  the options set. }
uses streams;
var
  P: TProcess;
  PIn: TOutputPipeStream;
  POut: TInputPipeStream;
  N: Longint;
  O: TProcessOptions;
  B: array[0..255] of Char;

function ReadAll(St: TInputPipeStream): String;
var Buf: array[0..255] of Char; K, I: Longint;
begin
  Result := '';
  repeat
    K := St.Read(Buf, 256);
    for I := 0 to K - 1 do Result := Result + Buf[I];
  until K <= 0;
end;

begin
  P.Init;
  WriteLn('idle: ', P.GetProcessID, ' ', P.GetThreadID, ' ', P.StdOut = nil, ' ', P.IsRunning, ' ', P.Suspend, ' ',
    P.Resume, ' ', P.Terminate, ' ', P.GetExitStatus, ' ', P.getActive);
  P.SetCommandLine('/bin/sh -c "exit 3"');
  P.setOptions([poWaitOnExit]);
  P.Execute;
  WriteLn('exit 3: ', P.GetExitStatus, ' ', P.IsRunning, ' ', P.WaitOnExit, ' ', P.Terminate);
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/cat');
  P.setOptions([poUsePipes]);
  P.Execute;
  B[0] := 'h'; B[1] := 'i'; B[2] := #10;
  PIn := P.StdIn;
  PIn.Write(B, 3);
  B[0] := '.'; B[1] := '.'; B[2] := '.';
  POut := P.StdOut;
  POut.ReadBuffer(B, 3);
  WriteLn('cat: [', B[0], B[1], '] ', Ord(B[2]), ' ', POut.getNumBytesAvailable, ' running ', P.IsRunning);
  WriteLn('terminate ', P.Terminate, ' ', P.IsRunning);
  N := P.GetExitStatus and 127;
  WriteLn('signal ', (N = 9) or (N = 15));
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/sh -c "echo e 1>&2"');
  P.setOptions([poUsePipes, poStderrToOutPut, poWaitOnExit]);
  P.Execute;
  WriteLn('merged: [', ReadAll(P.StdOut), ']');
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/sh -c "echo to-stderr-merged 1>&2"');
  P.setOptions([poStderrToOutPut, poWaitOnExit]);
  P.Execute;
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/echo hidden');
  P.setOptions([poNoConsole, poWaitOnExit]);
  P.Execute;
  WriteLn('no console: ', P.StdOut = nil, ' ', P.GetExitStatus);
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/pwd');
  P.setOptions([poUsePipes, poWaitOnExit]);
  P.setCurrentDirectory('/tmp');
  P.Execute;
  WriteLn('pwd: [', ReadAll(P.StdOut), '] ', P.getCurrentDirectory);
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/pwd');
  P.setOptions([poWaitOnExit]);
  P.setCurrentDirectory('/nonexistent');
  P.Execute;
  WriteLn('bad folder: ', P.GetExitStatus);
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/echo resumed');
  P.setOptions([poRunSuspended]);
  P.Execute;
  WriteLn('suspended: ', P.IsRunning);
  N := P.Resume;
  WriteLn('resume ', N, ' wait ', P.WaitOnExit, ' status ', P.GetExitStatus);
  P.Free;

  P.Init;
  P.SetCommandLine('/bin/sleep 100');
  P.Execute;
  N := P.GetProcessID;
  WriteLn('sleep: ', N > 0, ' ', P.IsRunning, ' ', P.GetExitStatus);
  WriteLn('suspend ', P.Suspend, ' resume ', P.Resume, ' terminate ', P.Terminate, ' running ', P.IsRunning);
  N := P.GetExitStatus and 127;
  WriteLn('signal ', (N = 9) or (N = 15), ' wait ', P.WaitOnExit, ' again ', P.Terminate, ' ', P.Suspend, ' ', P.Resume);
  P.Free;

  P.Init;
  P.setOptions([poWaitOnExit, poUsePipes]);
  O := P.getOptions;
  WriteLn('options: ', poUsePipes in O, ' ', poRunSuspended in O);
  P.SetCommandLine('/bin/sleep 100');
  P.setOptions([]);
  P.setActive(True);
  WriteLn('active ', P.getActive);
  P.setActive(False);
  N := P.GetExitStatus and 127;
  WriteLn('inactive ', P.getActive, ' ', (N = 9) or (N = 15));
  P.Free;
end.
