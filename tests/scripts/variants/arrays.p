{ Variant arrays: bounds, elements, resizing, copies and locks. }
uses variants;
var
  A, B, M, S, V: Variant; i: Integer; p: Pointer; line: String;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName);
end;

procedure Strings;
var L: Variant; k: Integer;
begin
  L := VarArrayCreate([0, 99], VarOleStr);
  for k := 0 to 99 do VarArraySet(L, 'text ' + IntToStr(k), [k]);
  S := VarArrayOf(['a', L, 3]);
  V := S;
end;

begin
  A := VarArrayCreate([0, 9], VarInteger);
  WriteLn('dims ', VarArrayDimCount(A), ' bounds ', VarArrayLowBound(A, 1), '..', VarArrayHighBound(A, 1));
  M := VarArrayCreate([1, 2, 0, 3], VarDouble);
  WriteLn('2D dims ', VarArrayDimCount(M), ' ', VarArrayLowBound(M, 1), '..', VarArrayHighBound(M, 1), ' ',
          VarArrayLowBound(M, 2), '..', VarArrayHighBound(M, 2));
  VarArraySet(M, 1.5, [2, 3]); VarArraySet(M, 2.5, [1, 0]);
  WriteLn('2D elements ', VarArrayGet(M, [2, 3]), ' ', VarArrayGet(M, [1, 0]), ' ', VarArrayGet(M, [1, 1]));
  VarArraySet(A, 7, [3]); WriteLn('VarArrayGet(A, [3]) ', VarArrayGet(A, [3]), ' type ', VarType(VarArrayGet(A, [3])));
  try VarArrayGet(A, [10]) except Report('VarArrayGet(A, [10])') end;
  try VarArrayGet(A, [-1]) except Report('VarArrayGet(A, [-1])') end;
  try VarArrayGet(A, [1, 1]) except Report('VarArrayGet(A, [1, 1])') end;
  try VarArrayHighBound(A, 2) except Report('VarArrayHighBound(A, 2)') end;
  try VarArraySet(A, 'x', [0]) except Report('VarArraySet(A, ''x'', [0])') end;
  for i := 0 to 9 do VarArraySet(A, 10 + i, [i]);
  VarArrayRedim(A, 4);
  line := ''; for i := 0 to VarArrayHighBound(A, 1) do line := line + ' ' + VarToStr(VarArrayGet(A, [i]));
  WriteLn('after VarArrayRedim(A, 4):', line);
  VarArrayRedim(A, 6);
  WriteLn('grown: ', VarArrayHighBound(A, 1), ' ', VarArrayGet(A, [4]), ' ', VarArrayGet(A, [6]));
  try VarArrayCreate([0], VarInteger) except Report('VarArrayCreate([0], VarInteger)') end;
  try VarArrayCreate([0, 1], VarString) except Report('VarArrayCreate([0, 1], VarString)') end;
  try VarArrayCreate([0, 2147483647, 0, 2147483647, 0, 2147483647], VarVariant) except Report('too large') end;
  V := VarArrayOf([1, 'a']);
  WriteLn('VarArrayOf ', VarArrayLowBound(V, 1), '..', VarArrayHighBound(V, 1), ' ', VarArrayGet(V, [0]), ' ',
          VarArrayGet(V, [1]));
  B := A; VarArraySet(B, 99, [0]);
  WriteLn('copy on assignment: A[0]=', VarArrayGet(A, [0]), ' B[0]=', VarArrayGet(B, [0]));
  p := VarArrayLock(A);
  Move(p^, i, 4); WriteLn('locked data ', p <> nil, ' first ', i);
  try VarArrayRedim(A, 2) except Report('VarArrayRedim while locked') end;
  VarArrayUnlock(A);
  VarArrayRedim(A, 2); WriteLn('after unlock: ', VarArrayHighBound(A, 1));
  try VarArrayUnlock(A) except Report('VarArrayUnlock not locked') end;
  WriteLn('VarArrayAsPSafeArray ', VarArrayAsPSafeArray(A) <> nil);
  try VarArrayDimCount(7); WriteLn('VarArrayDimCount(7) ', VarArrayDimCount(7)) except Report('VarArrayDimCount(7)') end;
  try VarArrayGet(7, [0]) except Report('VarArrayGet(7, [0])') end;
  Strings;
  WriteLn('nested: ', VarArrayGet(VarArrayGet(V, [1]), [42]), ' ', VarArrayGet(S, [0]));
  try A := A + 1 except Report('A + 1') end;
end.
