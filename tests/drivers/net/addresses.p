program addresses;
{ Addresses, ports and the descriptor of a loopback connection. }
uses sockets;
var
  S: TQJSock;
  P: Integer;
begin
  P := StrToInt(ParamStr(2));
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', P), ' status ', S.LastCommandStatus);
  WriteLn('peer: ', S.getPeerIPAddress, ' port is p: ', S.getPeerPort = P);
  WriteLn('local: ', S.getLocalIPAddress, ' port set: ', S.getLocalPort <> 0, ' not p: ', S.getLocalPort <> P);
  WriteLn('handle above 2: ', S.getSocketHandle > 2, ' valid: ', S.IsValidSocket);
  S.SetNagle(False);
  S.SetBlocking(True);
  S.Disconnect;
  WriteLn('after Disconnect: ', S.getSocketHandle, ' ', S.ValidSocket, ' ', S.Connected);
  S.Free;
end.
