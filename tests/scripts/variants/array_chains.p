{ Long chains of variant arrays, each holding a reference to the next
  (VarArrayRef), are freed whole however they are dropped: by clearing the
  variable, by a routine's return, by overwriting or cutting off the element
  that holds them, and at the end of the program.  A link still referenced
  from elsewhere keeps the rest of the chain alive. }
uses variants;
const
  Links = 120000;
var
  Head, Holder, Middle, Kept: Variant;

{ A chain of N links: [N, ref to [N-1, ref to ... [0]]]; Middle gets a
  reference to the link numbered Mid (none for -1). }
function Build(N, Mid: Integer): Variant;
var r: Variant; i: Integer;
begin
  Result := VarArrayOf([0]);
  for i := 1 to N do
  begin
    r := VarArrayRef(Result);
    if i - 1 = Mid then Middle := r;
    Result := VarArrayOf([i, r]);
  end;
end;

{ The links after V, walked to the end. }
function ChainLength(const V: Variant): Integer;
var cur: Variant;
begin
  Result := 0;
  cur := V;
  while VarArrayHighBound(cur, 1) = 1 do
  begin
    cur := VarArrayGet(cur, [1]);
    Result := Result + 1;
  end;
end;

procedure LocalChain;
var L: Variant;
begin
  L := Build(Links, -1);
  WriteLn('local built, head ', VarArrayGet(L, [0]));
end;

begin
  Head := Build(Links, -1);
  WriteLn('built ', VarArrayGet(Head, [0]), ' links after the head ', ChainLength(Head));
  Head := Unassigned;
  WriteLn('cleared');

  LocalChain;
  WriteLn('local freed at return');

  { the element's copy of the head holds the only references to the rest }
  Holder := VarArrayCreate([0, 1], VarVariant);
  Head := Build(Links, -1);
  VarArraySet(Holder, Head, [0]);
  VarArraySet(Holder, 'tail', [1]);
  Head := Unassigned;
  VarArraySet(Holder, 0, [0]);
  WriteLn('overwritten element, holder ', VarArrayGet(Holder, [0]), ' ', VarArrayGet(Holder, [1]));

  Head := Build(Links, -1);
  VarArraySet(Holder, 'head', [0]);
  VarArraySet(Holder, Head, [1]);
  Head := Unassigned;
  VarArrayRedim(Holder, 0);
  WriteLn('cut off by VarArrayRedim, holder ', VarArrayHighBound(Holder, 1), ' ', VarArrayGet(Holder, [0]));

  Head := Build(Links, 1000);
  Head := Unassigned;
  WriteLn('head dropped, kept from link ', VarArrayGet(Middle, [0]), ': ', ChainLength(Middle), ' links after it');
  Kept := Middle;
  Middle := Unassigned;
  WriteLn('still there through a copy: ', ChainLength(Kept));
  Kept := Unassigned;

  Head := Build(Links, -1);
  WriteLn('left for the end of the program');
end.
