program tls_client;
{ TLS 1.2 as a client against openssl s_server, then a level the library
  cannot offer. }
uses sockets;
var
  S: TQJSock;
  P: Integer;
begin
  P := StrToInt(ParamStr(2));
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', P));
  WriteLn('encrypt: ', S.EnableEncryption(hsAsClient, clTLSv1_2, '', '', '', '', '', True, True));
  WriteLn('sent: ', S.Writeln('over tls'), ' status ', S.LastCommandStatus);
  S.DisableEncryption;
  S.Disconnect;
  S.Free;
  S.Init;
  WriteLn('connect again: ', S.ConnectTo('127.0.0.1', P));
  WriteLn('all levels: ', S.EnableEncryption(hsAsClient, clAllLevels, '', '', '', '', '', True, True),
          ' status ', S.LastCommandStatus);
  WriteLn('version: ', Copy(S.OpenSSLVersion, 1, 10), ' [', S.OpenSSLCompilerFlags, '] [', S.OpenSSLDirectory, ']');
  S.Disconnect;
  S.Free;
end.
