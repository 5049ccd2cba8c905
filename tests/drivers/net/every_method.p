program every_method;
{ Every method, alias and property of sockets and ansisockets, against a
  peer that echoes what it receives. }
uses ansisockets, datetime;
var
  S: TQJSock;
  i: Integer;

procedure AwaitBytes(N: Integer);
var
  k: Integer;
begin
  for k := 1 to 300 do
    if S.CountWaiting < N then Sleep(10);
end;

begin
  S.Init;
  WriteLn('Connect ', S.Connect('127.0.0.1', StrToInt(ParamStr(2))));
  S.Disconnect;
  WriteLn('ConnectTo ', S.ConnectTo('127.0.0.1', StrToInt(ParamStr(2))), ' ', S.LastCommandStatus);
  S.SetNagle(False); S.SetBlocking(True);
  S.DisableEncryption;
  WriteLn('OpenSSL ', Length(S.OpenSSLVersion) > 0, Length(S.OpenSSLBuiltOn) > 0, Length(S.OpenSSLPlatform) > 0,
          ' [', S.OpenSSLCompilerFlags, S.OpenSSLDirectory, ']');
  WriteLn('state ', S.IsValidSocket, S.ValidSocket, S.IsConnected, S.Connected, S.IsWriteable, S.Writeable);
  WriteLn('props ', S.getSocketHandle > 2, S.getIsUDPMode, S.getIsKeepAliveMode, ' ', S.getPeerIPAddress, ' ',
          S.getPeerPort > 0, ' ', S.getLocalIPAddress, ' ', S.getLocalPort > 0);
  S.setIsKeepAliveMode(False); S.setIsUDPMode(False); S.setSocketHandle(S.getSocketHandle);
  WriteLn('lookups ', S.GetAddressCountByIP('127.0.0.1') >= 0, ' ', S.GetAddressCountByHost('127.0.0.1') >= 0, ' ',
          S.GetIPAddressByHost('127.0.0.1', 1), ' ', Length(S.GetHostByIPAddress('127.0.0.1', 1)) >= 0, ' ',
          Length(S.GetLocalHostName) > 0, ' ', S.ErrorMessage(111));

  S.Write('ab'); S.WriteStr('c'); S.Writeln('');
  WriteLn('line [', S.Readln(2000), ']');
  S.WriteNull('n');
  WriteLn('null [', S.ReadNull(2000), ']');
  S.WriteWithSize('frame');
  WriteLn('frame [', S.ReadWithSize(2000), ']');
  S.Write16bit(4660); S.Write64bit(7);
  WriteLn('16 ', S.Read16bit(2000), ' 64 ', S.Read64bit(2000));
  S.Write32bit($04030201);
  WriteLn('32 (other order) ', S.Read32bit(2000));
  S.WritelnResultCode(220, 'ready');
  AwaitBytes(11);
  WriteLn('peek [', S.PeekString = '220 ready'#13#10, '] ', S.PeekChar, ' ', S.CountWaiting, ' ', S.IsReadable, S.Readable);
  WriteLn('read [', S.Read(3, 2000), S.ReadStr(1, 2000), S.ReadKey, ']');
  S.FlushSocket;
  WriteLn('flushed ', S.CountWaiting, ' ', S.Keypressed);

  S.SetANSIMode;
  S.AnsiInit; S.AnsiHome; S.AnsiClrScr; S.ClrScr; S.CursorOn; S.CursorOff; S.AnsiClrEOL; S.ClrEOL;
  S.InsLine; S.DelLine; S.AnsiWhereXY; S.AnsiSaveXY; S.AnsiRestoreXY;
  S.AnsiUP(1); S.AnsiDOWN(1); S.AnsiLEFT(1); S.AnsiRIGHT(1); S.AnsiGotoXY(1, 1); S.GotoXY(1, 1);
  S.AnsiColor(1, 2); S.Color(1, 2); S.AnsiTextcolor(3); S.Textcolor(3); S.AnsiBackground(4); S.Background(4);
  S.AnsiBlink(True); S.AnsiCursor(True);
  S.AnsiPipeWrite('|07'); S.AnsiPipeWriteAt(1, 1, 'a'); S.PipeWrite('b'); S.PipeWriteln('c');
  S.PipeWriteUTF8(#130); S.PipeWritelnUTF8('d'); S.PipeWriteAt(2, 2, 'e'); S.ProcessRGB('$000000');
  S.SetUTF8Mode; S.SetASCIIMode;
  S.SendFile('no-such-file');
  AwaitBytes(5);
  for i := 1 to 20 do S.FlushSocket;
  WriteLn('terminal methods sent');
  WriteLn('ReadChar ', Ord(S.ReadChar([], 0)));
  S.FlushSocket;
  WriteLn('Ask [', S.Ask('', 'YNC', False, 0), ']');
  S.Prompt('', 0);
  WriteLn('Prompt done');
  S.Free;
end.
