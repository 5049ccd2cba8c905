program subs;
{ Subfield lists: walked node by node, a value kept by the script after
  its node is disposed and the object freed, and asked for many times on
  one object (each list disposed by the script, which owns it). }
uses bbs;

type
  PSubs = ^CHEATSUBS;

var
  J: TQJJamObj;
  N, I, Count: Longint;
  Subs, Node: PSubs;
  Kept: string;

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

begin
  J.Init;
  J.SetPathFilename('subs');
  J.OpenMB;
  J.LockMB(True);
  J.NewMessage('Bob', N);
  J.AddSubs(JAMSFLD_SENDERNAME, 'Alice');
  J.AddSubs(JAMSFLD_RECVRNAME, 'Bob');
  J.AddSubs(JAMSFLD_SUBJECT, 'Kept after Free');
  J.AddSubs(JAMSFLD_FTSKLUDGE, '');
  J.AddMsgText('Hello', False);
  J.Post(N);
  WriteLn('first: ', J.First);
  Subs := J.GetSubs;
  Node := Subs;
  while Node <> nil do
  begin
    WriteLn(Node^.SubType, ' [', Node^.Value, ']');
    if Node^.SubType = JAMSFLD_SUBJECT then Kept := Node^.Value;
    Node := Node^.Next;
  end;
  FreeSubs(Subs);
  Count := 0;
  for I := 1 to 1000 do
  begin
    Subs := J.GetSubs;
    Node := Subs;
    while Node <> nil do
    begin
      Count := Count + 1;
      Node := Node^.Next;
    end;
    FreeSubs(Subs);
  end;
  WriteLn('nodes walked: ', Count);
  J.UnlockMB(True);
  J.CloseMB;
  J.Free;
  WriteLn('kept: ', Kept);
end.
