program small_records;
{ Fixed-size reads of small records from a peer that sends a long stream at
  once and keeps the connection open: every byte arrives, in order, for each
  record size, although the socket's receive buffer holds only a few
  kilobytes and fewer bytes than a record can fill it. }
uses sockets;
var
  S: TQJSock;
  Ring: String;
  Offset, i: Integer;

procedure Records(Size, Count: Integer);
var
  t: String;
  n, empties, wrong: Integer;
begin
  n := 0;
  empties := 0;
  wrong := 0;
  while (n < Count) and (empties < 3) do
  begin
    t := S.Read(Size, 1000);
    if t = '' then
      Inc(empties)
    else
    begin
      if t <> Copy(Ring, Offset mod 10 + 1, Size) then Inc(wrong);
      Offset := Offset + Length(t);
      Inc(n);
    end;
  end;
  WriteLn('records of ', Size, ': ', n, ' of ', Count, ', ', wrong, ' wrong, offset ', Offset);
end;

begin
  Ring := '';
  for i := 1 to 27 do Ring := Ring + '0123456789';
  Offset := 0;
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  Records(100, 400);
  Records(7, 1000);
  Records(1, 6);
  Records(250, 200);
  Records(2, 997);
  WriteLn('waiting ', S.CountWaiting, ', connected ', S.Connected);
  S.Free;
end.
