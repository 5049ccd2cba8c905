program tls_refused_setup;
{ An EnableEncryption refused before its handshake (a level without TLS, a
  cipher list, certificate, key or CA list it cannot use) leaves the
  connection plain and connected: the next EnableEncryption completes. }
uses sockets;
var
  S: TQJSock;

procedure Refused(const What: String; Done: Boolean);
begin
  WriteLn(What, ': ', Done, ' status ', S.LastCommandStatus, ', connected ', S.Connected, ', valid ', S.IsValidSocket);
end;

begin
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  Refused('level', S.EnableEncryption(hsAsClient, clAllLevels, '', '', '', '', '', True, True));
  Refused('cipher list', S.EnableEncryption(hsAsClient, clTLSv1_2, 'NO-SUCH-CIPHER', '', '', '', '', True, True));
  Refused('certificate', S.EnableEncryption(hsAsServer, clTLSv1_2, '', '', 'missing.pem', '', '', True, True));
  Refused('key', S.EnableEncryption(hsAsServer, clTLSv1_2, '', '', 'cert.pem', 'cert.pem', '', True, True));
  Refused('CA list', S.EnableEncryption(hsAsClient, clTLSv1_2, '', 'missing.pem', '', '', '', True, True));
  Refused('then TLS 1.2', S.EnableEncryption(hsAsClient, clTLSv1_2, '', '', '', '', '', True, True));
  WriteLn('[', S.Readln(3000), ']');
  S.Free;
end.
