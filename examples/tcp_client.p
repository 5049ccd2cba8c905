program tcp_client;
{ A line-oriented TCP client: connects to HOST PORT (the script's
  arguments, default 127.0.0.1 7), sends a few lines and prints what the
  peer answers to each.  Try it against brelvox2 running
  examples/server/echo_session.p. }
uses sockets;

var
  S: TQJSock;
  host: string;
  port, i: Integer;
  answer: string;
begin
  host := '127.0.0.1';
  port := 7;
  if ParamCount >= 2 then host := ParamStr(2);
  if ParamCount >= 3 then port := StrToInt(ParamStr(3));
  S.Init;
  try
    if not S.Connect(host, port) then
    begin
      WriteLn('cannot connect to ', host, ':', port);
      Halt(1);
    end;
    for i := 1 to 3 do
    begin
      S.Writeln('line ' + IntToStr(i));
      answer := S.Readln(5000);
      WriteLn('sent line ', i, ', got: ', answer);
    end;
    S.Writeln('quit');
    S.Disconnect;
  finally
    S.Free;
  end;
end.
