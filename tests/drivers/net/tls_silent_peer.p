program tls_silent_peer;
{ TLS as a client against a peer that accepts the connection and never
  answers: the handshake ends at the socket's time limit, and the
  connection stays usable in plain text. }
uses sockets;
var
  S: TQJSock;
begin
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  WriteLn('encrypt: ', S.EnableEncryption(hsAsClient, clTLSv1_2, '', '', '', '', '', True, True),
          ' status ', S.LastCommandStatus);
  WriteLn('sent: ', S.Writeln('plain'));
  S.Disconnect;
  S.Free;
end.
