program e2e;
{ A message base written, reopened and read as a mail program would; the
  check step dumps the four files with an independent reader. }
uses bbs;

type
  PSubs = ^CHEATSUBS;

var
  J: TQJJamObj;
  N, LastNum, HighNum: Longint;
  Node, Next: PSubs;
  Line: string;

procedure Post(const Who, From, Subject, Line1, Line2: string);
var
  n: Longint;
begin
  J.LockMB(True);
  J.NewMessage(Who, n);
  J.AddSubs(JAMSFLD_SENDERNAME, From);
  J.AddSubs(JAMSFLD_RECVRNAME, Who);
  J.AddSubs(JAMSFLD_SUBJECT, Subject);
  J.AddMsgText(Line1, False);
  J.AddMsgText(Line2, True);
  J.Post(n);
  J.UnlockMB(True);
  WriteLn('posted ', n, ' to ', Who);
end;

begin
  J.Init;
  J.SetPathFilename('mail');
  WriteLn('open: ', J.OpenMB);
  Post('Bob', 'Alice', 'Lunch', 'Shall we meet at noon?', 'Alice');
  Post('Alice', 'Bob', 'Re: Lunch', 'Noon is fine.', 'Bob');
  Post('Bob', 'Carol', 'Report', 'The report is attached.', 'Carol');
  WriteLn('close: ', J.CloseMB);

  WriteLn('reopen: ', J.OpenMB);
  WriteLn('active ', J.getFileActiveMsgs, ', high water ', J.getFileHighWater, ', mod counter ', J.getFileModCounter);
  J.LockMB(True);
  N := J.First;
  while N > 0 do
  begin
    WriteLn('message ', N, ' attribute ', J.getAttribute, ' text ', J.getTxtLen, ' bytes');
    Node := J.GetSubs;
    while Node <> nil do
    begin
      WriteLn('  ', Node^.SubType, ': ', Node^.Value);
      Next := Node^.Next;
      Dispose(Node);
      Node := Next;
    end;
    Line := J.GetMsgText(True);
    WriteLn('  | ', Line);
    while J.getAPIMsg <> JAMAPIMSG_NOMORETEXT do
    begin
      Line := J.GetMsgText(False);
      WriteLn('  | ', Line);
    end;
    N := J.Next;
  end;
  WriteLn('after the last: ', J.getAPIMsg);
  N := J.Find('bob');
  while N > 0 do
  begin
    WriteLn('for bob: ', N);
    N := J.FindNext('bob');
  end;
  WriteLn('last read before: ', J.GetLastRead(1234, 1, LastNum, HighNum), ' ', LastNum, ' ', HighNum);
  WriteLn('last read set: ', J.SetLastRead(1234, 1, 3, 3));
  WriteLn('last read after: ', J.GetLastRead(1234, 1, LastNum, HighNum), ' ', LastNum, ' ', HighNum);
  J.UnlockMB(False);
  WriteLn('close: ', J.CloseMB);
  J.Free;
end.
