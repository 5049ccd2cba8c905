program wire_reads;
{ Every read form over the peer's bytes; each step tells the peer to go on. }
uses sockets, datetime;
var
  S: TQJSock;
  i: Integer;
  t: string;
begin
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  WriteLn('Read32bit ', S.Read32bit(2000));
  S.Write('1');
  WriteLn('Read16bit ', S.Read16bit(2000));
  S.Write('2');
  WriteLn('Read64bit ', S.Read64bit(2000));
  S.Write('3');
  WriteLn('Readln [', S.Readln(2000), ']');
  S.Write('4');
  WriteLn('ReadNull [', S.ReadNull(2000), ']');
  S.Write('5');
  WriteLn('ReadWithSize [', S.ReadWithSize(2000), ']');
  S.Write('6');
  t := S.Read(3, 2000);
  WriteLn('Read [', t, '] ReadStr [', S.ReadStr(3, 2000), ']');
  S.Write('7');
  for i := 1 to 200 do
    if S.CountWaiting < 3 then Sleep(10);
  WriteLn('PeekString [', S.PeekString, '] PeekChar [', S.PeekChar, '] CountWaiting ', S.CountWaiting);
  WriteLn('Readable ', S.IsReadable, ' ', S.Readable, ' Writeable ', S.IsWriteable, ' ', S.Writeable);
  WriteLn('Read [', S.Read(3, 2000), ']');
  S.Write('8');
  WriteLn('ReadKey [', S.ReadKey, ']');
  S.Write('9');
  WriteLn('silent: ReadKey ', Ord(S.ReadKey), ' Readln [', S.Readln(300), '] Read16bit ', S.Read16bit(300),
          ' Read32bit ', S.Read32bit(300), ' Read64bit ', S.Read64bit(300), ' ReadWithSize [', S.ReadWithSize(300), ']');
  WriteLn('still connected: ', S.IsConnected);
  S.Write('A');
  WriteLn('one byte then silence: ', S.Read16bit(300), ' waiting ', S.CountWaiting);
  S.Free;
end.
