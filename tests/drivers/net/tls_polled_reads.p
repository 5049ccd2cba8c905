program tls_polled_reads;
{ Polling over TLS: once bytes are waiting, a read with no time to wait
  takes them (the record is read and decrypted then); a read with nothing
  waiting gives nothing at once; the peer's close ends the connection. }
uses sockets, datetime;
var
  S: TQJSock;
  n: Integer;
begin
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  WriteLn('encrypt: ', S.EnableEncryption(hsAsClient, clTLSv1_2, '', '', '', '', '', True, False));
  n := 0;
  while (S.CountWaiting < 5) and (n < 1000) do
  begin
    Sleep(10);
    Inc(n);
  end;
  WriteLn('[', S.Read(5, 0), ']');
  WriteLn('[', S.Read(5, 0), ']');
  WriteLn('[', S.Read(5, 5000), '] connected ', S.Connected);
  S.Free;
end.
