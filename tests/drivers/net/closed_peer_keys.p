program closed_peer_keys;
{ ReadKey until the peer closes: the close gives #0 and ends the
  connection, so a loop on Connected ends. }
uses sockets;
var
  S: TQJSock;
  c: Char;
  got: String;
  k: Integer;
begin
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  got := '';
  k := 0;
  while S.Connected and (k < 50) do
  begin
    c := S.ReadKey;
    if c <> #0 then got := got + c;
    Inc(k);
  end;
  WriteLn('keys [', got, '], ended within 5 reads: ', k <= 5, ', connected ', S.Connected);
  S.Free;
end.
