program jam_messages;
{ A JAM message base (mail.jhr, .jdt, .jdx, .jlr): post two messages,
  then read every message with its sender, recipient, subject and text.
  The subfield list GetSubs returns is the script's: it frees the nodes
  with Dispose. }
uses bbs;

type
  PSubs = ^CHEATSUBS;

var
  J: TQJJamObj;
  N: Longint;
  Subs, Node: PSubs;

procedure FreeSubs(List: PSubs);
var
  Next: PSubs;
begin
  while List <> nil do
  begin
    Next := List^.Next;
    Dispose(List);
    List := Next;
  end;
end;

procedure Post(const ToName, FromName, Subject, Text: string);
var
  n: Longint;
begin
  J.LockMB(True);
  J.NewMessage(ToName, n);
  J.AddSubs(JAMSFLD_SENDERNAME, FromName);
  J.AddSubs(JAMSFLD_RECVRNAME, ToName);
  J.AddSubs(JAMSFLD_SUBJECT, Subject);
  J.AddMsgText(Text, True);
  J.Post(n);
  J.UnlockMB(True);
  WriteLn('posted message ', n);
end;

begin
  J.Init;
  J.SetPathFilename('mail');
  J.OpenMB;
  Post('Bob', 'Alice', 'Lunch', 'Shall we meet at noon?');
  Post('Alice', 'Bob', 'Re: Lunch', 'Noon is fine.');
  J.CloseMB;

  J.OpenMB;
  WriteLn(J.getFileActiveMsgs, ' messages');
  J.LockMB(True);
  N := J.First;
  while N > 0 do
  begin
    WriteLn('message ', N);
    Subs := J.GetSubs;
    Node := Subs;
    while Node <> nil do
    begin
      if Node^.SubType = JAMSFLD_SENDERNAME then WriteLn('  from:    ', Node^.Value);
      if Node^.SubType = JAMSFLD_RECVRNAME then WriteLn('  to:      ', Node^.Value);
      if Node^.SubType = JAMSFLD_SUBJECT then WriteLn('  subject: ', Node^.Value);
      Node := Node^.Next;
    end;
    FreeSubs(Subs);
    WriteLn('  ', J.GetMsgText(True));
    N := J.Next;
  end;
  J.UnlockMB(True);
  J.CloseMB;
  J.Free;
end.
