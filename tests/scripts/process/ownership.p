{ The pipe streams belong to the process object: one the script freed
  itself is not freed again; methods through a nil handle raise. }
uses streams;
var
  P: TProcess;
  O: TInputPipeStream;
begin
  P.Init;
  P.SetCommandLine('/bin/echo hi');
  P.setOptions([poUsePipes, poWaitOnExit]);
  P.Execute;
  O := P.StdOut;
  O.Free;
  P.Free;
  WriteLn('freed both');
  P.Init;
  P.SetCommandLine('/bin/echo again');
  P.setOptions([poUsePipes, poWaitOnExit]);
  P.Execute;
  P.Execute;
  WriteLn('second start ', P.GetExitStatus);
  P.Free;
  P := nil;
  try P.Execute; except WriteLn('nil: ', Exception.ClassName); end;
  try P.Free; WriteLn('nil Free does nothing'); except WriteLn('nil Free: ', Exception.ClassName); end;
end.
