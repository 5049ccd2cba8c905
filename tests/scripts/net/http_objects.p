program http_objects;
{ The web request, response and file objects as a script sees them. }
uses http;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Show(const Name, S: string);
var
  i: Integer;
begin
  Write(Name, ': ');
  for i := 1 to Length(S) do
    if S[i] = #13 then Write('<CR>') else if S[i] = #10 then Write('<LF>') else Write(S[i]);
  WriteLn;
end;

var
  q: TQuellinRequest;
  r: TQuellinResponse;
  io: TQuellinFileIO;
  L, C: TStringList;
begin
  r.Init;
  r.Writeln('a'); r.Write('b');
  Show('writes', r.getContentBuffer);
  r.setContentBuffer('');
  r.SendFile('x');
  Show('missing file', r.getContentBuffer);
  r.setContentBuffer('');
  L.Init; L.Add('l1'); L.Add('l2');
  r.SendContent(L);
  Show('content', r.getContentBuffer);
  r.setContentBuffer('');
  r.DebugMessage('hi');
  Show('debug message', r.getContentBuffer);
  r.setContentBuffer('');
  r.DebugMessage('"</script><b>'#13#10);
  Show('debug escaped', r.getContentBuffer);
  r.setContentBuffer('');
  r.DebugCode('c');
  Show('debug code', r.getContentBuffer);
  r.setContentBuffer('');
  r.DebugCode('--><x>');
  Show('debug code escaped', r.getContentBuffer);
  r.setStatus(200);
  r.setLocation('u');
  WriteLn('status: ', r.getStatus);
  r.setContentType('text/html'); r.setCacheControl('no');
  WriteLn('headers: ', r.getContentType, ' ', r.getCacheControl, ' [', r.getXPoweredBy, ']');
  C := r.getSetCookie;
  C.Add('c=1');
  WriteLn('cookies: ', C.getCount);
  r.setSetCookie(L);
  C := r.getSetCookie;
  WriteLn('assigned: ', C.getCount, ' ', C.getStrings(0), ' ', C <> L);
  L.Free;
  C := r.getSetCookie;
  WriteLn('after L.Free: ', C.getCount, ' ', C.getStrings(1));
  r.Free;

  q.Init;
  q.setProtocol('HTTPS/1.1'); WriteLn('https: ', q.getHTTPS);
  q.setProtocol('https'); WriteLn('https: ', q.getHTTPS);
  q.setProtocol(''); q.setHTTPS(True); WriteLn('https written: ', q.getHTTPS);
  q.setCacheControl('a'); q.setAccept('b');
  WriteLn('values: ', q.getCacheControl, ' ', q.getAccept, ' ', q.getContentLength, ' [', q.getPostData, ']');
  q.setContentLength(-5); WriteLn('length: ', q.getContentLength);
  q.SaveToFile('http_objects.tmp', '');
  C.Init; C.LoadFromFile('http_objects.tmp'); WriteLn('saved lines: ', C.getCount); C.Free;
  DeleteFile('http_objects.tmp');
  q.Free;

  io.Init;
  L.Init; L.Add('x'); L.Add('y');
  io.GetFiles('d', L);
  WriteLn('files: ', L.getCount, ' extract: ', io.ExtractFile('a', 'b', 'c'));
  L.Free;
  io.Free;

  WriteLn('freed objects:');
  try r.Write('x'); except Report; end;
  try q.getAccept; except Report; end;
  try io.Free; except Report; end;
end.
