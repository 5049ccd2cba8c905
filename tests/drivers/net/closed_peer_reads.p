program closed_peer_reads;
{ Reading until the peer closes: a long read that meets the close ends the
  connection, so a loop on Connected ends; so does a loop of ReadKey. }
uses sockets;
var
  S: TQJSock;
  got: String;
  k: Integer;
begin
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  got := '';
  k := 0;
  while S.Connected and (k < 1000) do
  begin
    got := got + S.Read(1000, 200);
    Inc(k);
  end;
  WriteLn('bytes ', Length(got), ', ended within 3 reads: ', k <= 3, ', connected ', S.Connected);
  S.Free;
end.
