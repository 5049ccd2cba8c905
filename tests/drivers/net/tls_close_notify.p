program tls_close_notify;
{ A TLS peer that ends with close_notify and keeps the connection itself
  open: a read that meets the close_notify returns the bytes that came
  before it, as a read that meets a plain close does, and a loop on
  Connected ends once they have been read. }
uses sockets, datetime;
var
  Widths: array[1..5] of Integer;
  i: Integer;

function Opened: TQJSock;
begin
  Result.Init;
  Result.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  Result.EnableEncryption(hsAsClient, clTLSv1_2, '', '', '', '', '', True, False);
end;

procedure ReadWhole(Wanted: Integer);
var
  C: TQJSock;
  t: String;
begin
  C := Opened;
  Sleep(300);  // the lines and the close_notify are both there
  t := C.Read(Wanted, 2000);
  WriteLn('Read(', Wanted, '): ', Length(t), ' bytes, whole ', t = 'one'#13#10'two'#13#10);
  C.Free;
end;

procedure ReadLines;
var
  C: TQJSock;
  lines: String;
  n: Integer;
begin
  C := Opened;
  lines := '';
  n := 0;
  while C.Connected and (n < 10) do
  begin
    lines := lines + '[' + C.Readln(1000) + ']';
    Inc(n);
  end;
  WriteLn('Readln: ', lines, ' in ', n, ' passes, connected ', C.Connected);
  C.Free;
end;

begin
  Widths[1] := -1;
  Widths[2] := 251;
  Widths[3] := 4096;
  Widths[4] := 8192;
  Widths[5] := 1000000;
  for i := 1 to 5 do ReadWhole(Widths[i]);
  ReadLines;
end.
