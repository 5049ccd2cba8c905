program size_frames;
{ Size-prefixed frames: a frame that is not whole within the read's time
  limit gives empty and stays where it was, size and all, so the next read
  returns it; then frames sent at once all arrive, in order, although the
  socket's receive buffer holds only a few kilobytes. }
uses sockets;
var
  S: TQJSock;
  Body, t: String;
  i, n, empties, wrong: Integer;
begin
  Body := '';
  for i := 1 to 20 do Body := Body + 'frame';
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  t := S.ReadWithSize(2000);
  WriteLn('cut short: [', t, '] waiting ', S.CountWaiting);
  S.Write('1');
  WriteLn('then: [', S.ReadWithSize(2000), ']');
  n := 0;
  empties := 0;
  wrong := 0;
  while (n < 400) and (empties < 3) do
  begin
    t := S.ReadWithSize(1000);
    if t = '' then
      Inc(empties)
    else
    begin
      if t <> Body then Inc(wrong);
      Inc(n);
    end;
  end;
  WriteLn('frames: ', n, ' of 400, ', wrong, ' wrong, waiting ', S.CountWaiting);
  S.Free;
end.
