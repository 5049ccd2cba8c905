{ A suspended start whose child cannot enter its working folder ends at once:
  the status is kept, and no signal goes to the reaped child. }
uses streams;
var P: TProcess;
begin
  P.Init;
  P.SetCommandLine('/bin/pwd');
  P.setCurrentDirectory('/nonexistent');
  P.setOptions([poRunSuspended]);
  P.Execute;
  WriteLn(P.IsRunning, ' ', P.GetExitStatus, ' ', P.Resume, ' ', P.WaitOnExit);
  P.Free;
end.
