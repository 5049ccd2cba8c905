{ Command lines split without a shell; programs that cannot be found or run;
  children freed without waiting are still reaped. }
uses streams;
var
  P: TProcess;
  I: Longint;
  POut: TInputPipeStream;
  B: array[0..255] of Char;
  K: Longint;

procedure Attempt(const Line: String);
begin
  P.Init;
  P.SetCommandLine(Line);
  P.setOptions([poWaitOnExit]);
  try
    P.Execute;
    WriteLn('[', Line, '] status ', P.GetExitStatus);
  except
    WriteLn('[', Line, '] ', Exception.ClassName, ': ', Exception.Message);
  end;
  P.Free;
end;

begin
  P.Init;
  P.SetCommandLine('/bin/echo "a b" c;d $HOME ''x "y"'' "" *');
  P.setOptions([poUsePipes, poWaitOnExit]);
  P.Execute;
  POut := P.StdOut;
  K := POut.Read(B, 256);
  Write('split: ');
  for I := 0 to K - 1 do Write(B[I]);
  P.Free;
  Attempt('');
  Attempt('   ');
  Attempt('no-such-program-anywhere');
  Attempt('/nonexistent/prog');
  Attempt('true');
  Attempt('sh -c "exit 5"');
  for I := 1 to 200 do
  begin
    P.Init;
    P.SetCommandLine('/bin/true');
    P.Execute;
    P.Free;
  end;
  WriteLn('started 200');
end.
