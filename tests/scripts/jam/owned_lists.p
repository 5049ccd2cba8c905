program owned_lists;
{ The subfield lists GetSubs returns belong to the script: it disposes
  them before or after Free, reads them after Free, joins two lists and
  links in nodes of its own, and Dispose frees every node alike. }
uses bbs;

type
  PSubs = ^CHEATSUBS;

var
  J: TQJJamObj;
  N: Longint;
  A, B, P, Extra: PSubs;

procedure Show(const Title: string; List: PSubs);
begin
  Write(Title, ':');
  while List <> nil do
  begin
    Write(' ', List^.SubType, '=', List^.Value);
    List := List^.Next;
  end;
  WriteLn;
end;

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

procedure OpenBase;
begin
  J.Init;
  J.SetPathFilename('owned');
  J.OpenMB;
  J.LockMB(True);
end;

procedure CloseBase;
begin
  J.UnlockMB(False);
  J.CloseMB;
  J.Free;
end;

function Subs(Msg: Longint): PSubs;
begin
  J.GotoMsg(Msg);
  Result := J.GetSubs;
end;

begin
  OpenBase;
  J.NewMessage('Bob', N);
  J.AddSubs(JAMSFLD_SUBJECT, 'one');
  J.AddSubs(JAMSFLD_SENDERNAME, 'Alice');
  J.AddMsgText('x', False);
  J.Post(N);
  J.NewMessage('Carol', N);
  J.AddSubs(JAMSFLD_SUBJECT, 'two');
  J.AddMsgText('y', False);
  J.Post(N);
  CloseBase;

  { Disposed node by node, then the object freed. }
  OpenBase;
  A := Subs(1);
  Show('own', A);
  FreeSubs(A);
  CloseBase;
  WriteLn('disposed before Free');

  { Read after the object is gone, then disposed. }
  OpenBase;
  A := Subs(1);
  CloseBase;
  Show('after Free', A);
  FreeSubs(A);

  { Two lists joined into one, a value changed, and all of it disposed. }
  OpenBase;
  A := Subs(1);
  B := Subs(2);
  P := A;
  while P^.Next <> nil do P := P^.Next;
  P^.Next := B;
  B^.Value := B^.Value + '!';
  CloseBase;
  Show('joined', A);
  FreeSubs(A);

  { A node made by New linked in the middle of a returned list. }
  OpenBase;
  A := Subs(1);
  New(Extra);
  Extra^.SubType := JAMSFLD_RECVRNAME;
  Extra^.Value := 'Added by ' + 'the script';
  Extra^.Next := A^.Next;
  A^.Next := Extra;
  CloseBase;
  Show('with New', A);
  FreeSubs(A);
  WriteLn('done');
end.
