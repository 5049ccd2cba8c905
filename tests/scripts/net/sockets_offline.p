program sockets_offline;
{ The socket class without a peer: enumerations, lookups, a refused
  connection, properties, and the handle checks of Free and Self. }
uses socket;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var
  S, T: TQJSock;
  O: TObject;
begin
  WriteLn('enums: ', Ord(hsAsServer), ' ', Ord(clTLSv1_2), ' ', Ord(clAllLevels));
  S.Init;
  WriteLn('host name: ', Length(S.GetLocalHostName) > 0);
  WriteLn('by host: ', S.GetIPAddressByHost('127.0.0.1', 1));
  WriteLn('valid: ', S.IsValidSocket, ' ', S.ValidSocket, ' connected: ', S.IsConnected, ' ', S.Connected);
  WriteLn('handle: ', S.getSocketHandle);
  S.setIsUDPMode(True);
  WriteLn('udp: ', S.getIsUDPMode);
  S.setIsUDPMode(False);
  S.setIsKeepAliveMode(True);
  WriteLn('keep-alive: ', S.getIsKeepAliveMode);
  WriteLn('error text: ', S.ErrorMessage(111));
  WriteLn('openssl: ', Copy(S.OpenSSLVersion, 1, 10), ' [', S.OpenSSLCompilerFlags, '] [', S.OpenSSLDirectory, ']');
  WriteLn('built on: ', Length(S.OpenSSLBuiltOn) > 0, ' platform: ', Length(S.OpenSSLPlatform) > 0);
  WriteLn('write unconnected: ', S.Writeln('x'), ' ', S.Write16bit(1), ' ', S.WriteWithSize(''));
  WriteLn('read unconnected: [', S.Readln(50), '] ', S.Read16bit(50), ' ', S.Read32bit(50), ' ', Ord(S.ReadKey));
  S.SendFile('no-such-file-here', True);
  S.Free;

  WriteLn('after Free:');
  try S.Writeln('x'); except Report; end;
  try S.Free; except Report; end;
  WriteLn('never initialised:');
  T := nil;
  try T.Connect('127.0.0.1', 1); except Report; end;
  T.Free;
  WriteLn('nil Free: done');
  WriteLn('another class:');
  O.Init;
  T := TQJSock(O);
  try T.Writeln('x'); except Report; end;
  O.Free;
end.
