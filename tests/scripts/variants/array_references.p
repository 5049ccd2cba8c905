{ A reference made by VarArrayRef shares its array: it sees later changes,
  and the array lives as long as the last variant that points at it, so a
  reference that outlives the array's own variant still reads it. }
uses variants;
var
  A, R, S: Variant;
  p: ^Integer;

function LocalArrayRef: Variant;
var
  L: Variant;
begin
  L := VarArrayOf([1, 2, 3]);
  Result := VarArrayRef(L);
end;

begin
  A := VarArrayOf([10, 20, 30]);
  R := VarArrayRef(A);
  VarArraySet(A, 21, [1]);
  WriteLn('shared: ', VarArrayGet(R, [1]), ' ', VarIsByRef(R));
  S := R;
  A := Unassigned;
  WriteLn('after its variant is cleared: ', VarArrayGet(R, [1]), ' ', VarArrayGet(S, [2]));
  R := Unassigned;
  VarArraySet(S, 5, [0]);
  WriteLn('last reference: ', VarArrayGet(S, [0]), ' ', VarArrayHighBound(S, 1));
  R := LocalArrayRef;
  WriteLn('to a local of a returned routine: ', VarArrayGet(R, [2]));
  A := VarArrayOf([7, 8]);
  A := VarArrayRef(A);
  WriteLn('to itself: ', VarArrayGet(A, [1]));
  { a locked array's data stays where the lock found it }
  A := VarArrayCreate([0, 3], VarInteger);
  VarArraySet(A, 77, [0]);
  R := VarArrayRef(A);
  p := VarArrayLock(A);
  A := Unassigned;
  WriteLn('locked, its variant cleared: ', p^);
  VarArrayUnlock(R);
  R := Unassigned;
  S := Unassigned;
end.
