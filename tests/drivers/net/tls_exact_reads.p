program tls_exact_reads;
{ A read of a given count over TLS gives that many bytes, gathered across
  records; a read that times out keeps what came for the next read; the
  peer's close ends the connection. }
uses sockets;
var
  S: TQJSock;
  t: String;
  n: Integer;
begin
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  WriteLn('encrypt: ', S.EnableEncryption(hsAsClient, clTLSv1_2, '', '', '', '', '', True, False));
  t := S.Read(10, 3000);
  WriteLn('[', t, '] ', Length(t));
  t := S.Read(5, 400);
  WriteLn('[', t, '] ', Length(t));
  t := S.Read(3, 3000);
  WriteLn('[', t, '] ', Length(t));
  t := S.Read(5, 3000);
  WriteLn('[', t, '] ', Length(t));
  t := S.Read(3, 3000);
  WriteLn('[', t, '] ', Length(t));
  n := 0;
  while S.Connected and (n < 20) do
  begin
    t := S.Read(3, 3000);
    Inc(n);
  end;
  WriteLn('connected ', S.Connected, ' after ', n, ' reads');
  S.Free;
end.
