program wire_writes;
{ Every write form, as the peer receives it, and the byte counts. }
uses sockets;
var
  S: TQJSock;
begin
  S.Init;
  WriteLn('connect: ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  WriteLn('Writeln ', S.Writeln('ABC'));
  WriteLn('WriteNull ', S.WriteNull('ABC'));
  WriteLn('WriteWithSize ', S.WriteWithSize('hello'), ' ', S.WriteWithSize(''));
  WriteLn('WritelnResultCode ', S.WritelnResultCode(250, 'OK'));
  WriteLn('Write16bit ', S.Write16bit(4660));
  WriteLn('Write32bit ', S.Write32bit(1));
  WriteLn('Write64bit ', S.Write64bit(1));
  WriteLn('Write ', S.Write('|'), ' WriteStr ', S.WriteStr('end'));
  S.Disconnect;
  WriteLn('handle after Disconnect: ', S.getSocketHandle);
  S.Free;
end.
