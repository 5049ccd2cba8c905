type PNode = ^TNode;
  TNode = record Value: Integer; Next: PNode; end;
  PA = ^TA; PB = ^TB;
  TA = record b: PB; n: Integer; end;
  TB = record a: PA; s: string; end;
  TArr = array[0..2] of PNode;
  PSelf = ^TSelf;
  TSelf = record me: PSelf; end;
  PNode2 = ^TNode2;
  TNode2 = record Value: Integer; Next: PNode2; end;
var n, head, p, q: PNode; t: TNode; i: Integer; a: TA; b: TB; arr: TArr; s: TSelf;
  t2: TNode2;
begin
  New(n); n^.Next := nil; n^.Value := 1; WriteLn(n^.Value); Dispose(n);
  t.Value := 42; t.Next := nil;
  n := @t; WriteLn(n^.Value);
  head := nil;
  for i := 1 to 3 do begin New(p); p^.Value := i; p^.Next := head; head := p; end;
  p := head;
  while p <> nil do begin Write(p^.Value, ' '); p := p^.Next; end;
  WriteLn;
  while head <> nil do begin q := head^.Next; Dispose(head); head := q; end;
  WriteLn(head = nil);
  a.b := @b; b.a := @a; a.n := 3; b.s := 'x';
  WriteLn(a.b^.a^.n, b.a^.b^.s);
  arr[0] := @t; WriteLn(arr[0]^.Value);
  s.me := @s; WriteLn(s.me = @s);
  t2.Value := 1; WriteLn(t2.Value);
end.
