{ TProcess is a class over Pointer: the TObject methods do not apply. }
uses streams;
var P: TProcess;
begin
  P.Init;
  WriteLn(P.ClassName);
end.
