// Structures that reach themselves through their pointers print in finite
// text: a target already being shown further out is shown by its address
// alone.  Addresses are replaced by names to keep the output stable.
type
  PNode = ^TNode;
  TNode = record
    Value: Integer;
    Next: PNode;
  end;
  PA = ^TA;
  PB = ^TB;
  TA = record n: Integer; b: PB; end;
  TB = record s: string; a: PA; end;
  TPair = record Left, Right: PNode; end;
  PPNode = ^PNode;

var
  t, u, w: TNode;
  a: TA;
  b: TB;
  pair: TPair;
  p: PNode;
  pp: PPNode;
  ring: array of TNode;
  i: Integer;
  s: string;

function Named(s: string; p: Pointer; Name: string): string;
begin
  Result := StringReplace(s, ToString(p), Name, [rfReplaceAll]);
end;

function Nodes(s: string): string;
begin
  Result := Named(Named(Named(s, @t, '@t'), @u, '@u'), @w, '@w');
end;

begin
  t.Value := 1;
  t.Next := @t;
  WriteLn(Nodes(ToString(t)));
  p := @t;
  WriteLn(Nodes(ToString(p)));
  pp := @p;
  WriteLn(Named(Nodes(ToString(pp)), @p, '@p'));

  a.n := 3; a.b := @b;
  b.s := 'x'; b.a := @a;
  WriteLn(Named(Named(ToString(a), @a, '@a'), @b, '@b'));
  WriteLn(Named(Named(ToString(b), @a, '@a'), @b, '@b'));

  // A ring of three, and a list of three that ends.
  t.Next := @u; u.Value := 2; u.Next := @w; w.Value := 3; w.Next := @t;
  WriteLn(Nodes(ToString(t)));
  w.Next := nil;
  WriteLn(Nodes(ToString(t)));

  // The same target twice side by side is shown in full both times.
  pair.Left := @w; pair.Right := @w;
  WriteLn(Nodes(ToString(pair)));

  // Twice in a row: nothing is left marked by the first text.
  t.Next := @t;
  WriteLn(Nodes(ToString(t)) = Nodes(ToString(t)));

  // A ring of 2,000 nodes prints each node once.
  SetLength(ring, 2000);
  for i := 0 to 1999 do
  begin
    ring[i].Value := i;
    ring[i].Next := @ring[(i + 1) mod 2000];
  end;
  s := ToString(ring[0]);
  WriteLn(Pos('Value = 1999', s) > 0, ' ', Pos('Value = 0,', Copy(s, 2, Length(s))) > 0);
end.
