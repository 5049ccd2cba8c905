program screen;
{ What a terminal shows: the peer replays the bytes on an 80 x 25 screen. }
uses ansisockets;
var
  S: TQJSock;
begin
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  S.SetANSIMode;
  S.ClrScr;
  S.GotoXY(10, 5);
  S.PipeWrite('|14Hi');
  S.Disconnect;
  S.Free;
end.
