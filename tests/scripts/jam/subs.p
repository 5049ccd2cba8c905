program subs;
{ Subfield lists: walked node by node, their values kept by the script
  after the object is freed, and asked for many times on one object (the
  object frees them all with itself). }
uses bbs;

var
  J: TQJJamObj;
  N, I, Count: Longint;
  Node: ^CHEATSUBS;
  Kept: string;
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
  Node := J.GetSubs;
  while Node <> nil do
  begin
    WriteLn(Node^.SubType, ' [', Node^.Value, ']');
    if Node^.SubType = JAMSFLD_SUBJECT then Kept := Node^.Value;
    Node := Node^.Next;
  end;
  Count := 0;
  for I := 1 to 1000 do
  begin
    Node := J.GetSubs;
    while Node <> nil do
    begin
      Count := Count + 1;
      Node := Node^.Next;
    end;
  end;
  WriteLn('nodes walked: ', Count);
  J.UnlockMB(True);
  J.CloseMB;
  J.Free;
  WriteLn('kept: ', Kept);
end.
