program refused;
{ A connection to a closed port. }
uses sockets;
var
  S: TQJSock;
begin
  S.Init;
  WriteLn('Connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))), ' status ', S.LastCommandStatus);
  WriteLn('ConnectTo: ', S.ConnectTo('127.0.0.1', StrToInt(ParamStr(2))), ' status ', S.LastCommandStatus);
  WriteLn('ErrorMessage(111): ', S.ErrorMessage(111));
  WriteLn('handle: ', S.getSocketHandle, ' connected: ', S.IsConnected);
  S.Free;
end.
