program closed_peer_frame;
{ A size-prefixed frame cut short by the peer's close: the rest can never
  come, so what came of it is dropped with the connection, and a loop on
  Connected ends instead of being offered the same frame. }
uses sockets;
var
  S: TQJSock;
  k, got: Integer;
begin
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  k := 0;
  got := 0;
  while S.Connected and (k < 20) do
  begin
    got := got + Length(S.ReadWithSize(300));
    Inc(k);
  end;
  WriteLn('frame bytes ', got, ', ended within 4 reads: ', k <= 4, ', connected ', S.Connected);
  S.Free;
end.
