program prompts;
{ The prompts against a typist: the peer sends each key after the echo of
  the one before has arrived. }
uses ansisockets, datetime;
var
  S: TQJSock;
  i: Integer;
begin
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  WriteLn('yes/no: [', S.Ask('Q', 'YN', False, 10), ']');
  WriteLn('date: [', S.Ask('D', '##/##/####', False, 10), ']');
  WriteLn('password: [', S.Ask('P', '*****', False, 10), ']');
  S.Prompt('go', 5);
  { Prompt drops what arrives before it ends: the peer sends the next line
    only once this mark has come }
  S.Write('>');
  WriteLn('after prompt: [', S.Readln(2000), ']');
  WriteLn('choice: ', S.ReadChar(['Y', 'N'], 5));
  WriteLn('silent: ', S.Keypressed);
  S.Write('!');
  for i := 1 to 1000 do
    if S.CountWaiting < 3 then Sleep(10);
  WriteLn('waiting: ', S.Keypressed, ' ', S.CountWaiting);
  S.FlushSocket;
  WriteLn('flushed: ', S.CountWaiting);
  S.Write('.');
  for i := 1 to 1000 do
    if S.IsValidSocket and not S.IsReadable then Sleep(10);
  WriteLn('closed peer: ', S.Keypressed, ' ', S.getSocketHandle);
  WriteLn('typed before close: [', S.Ask('', '####', False, 5), ']');
  S.Free;
end.
