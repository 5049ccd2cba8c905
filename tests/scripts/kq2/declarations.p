uses chains;
var
  s: string;
begin
  WriteLn(__Version__, ' ', __Engine__, ' ', __Build__);
  WriteLn(ExecFilename);
  s := 'a string';
  WriteLn(s, ' ', Length(s));
  WriteLn(Chain.VarExists('x'), ' [', Exception.Message, '] ', Exception.Line);
end.
