{ In-place sorts of the five array kinds. }
uses sorts;
var
  W: TWordArray; I, B: TIntegerArray; Q: TInt64Array; C: TCardinalArray; S: TStringArray; k: Integer; ok: Boolean;
begin
  W := [65535, 0, 7]; QuickSortWordArray(W); WriteLn('Word: ', W[0], ' ', W[1], ' ', W[2]);
  I := [1, -1, 0]; QuickSortIntegerArray(I); WriteLn('Integer: ', I[0], ' ', I[1], ' ', I[2]);
  Q := [5, Low(Int64)]; QuickSortInt64Array(Q); WriteLn('Int64: ', Q[0], ' ', Q[1]);
  C := [4294967295, 1]; QuickSortCardinalArray(C); WriteLn('Cardinal: ', C[0], ' ', C[1]);
  S := ['b', 'a', 'B', 'ab', '']; QuickSortStringArray(S);
  Write('String:'); for k := 0 to High(S) do Write(' [', S[k], ']'); WriteLn;
  S := [#200, 'a'#0'b', 'a', 'z']; QuickSortStringArray(S);
  WriteLn('bytes: ', S[0] = 'a', ' ', S[1] = 'a'#0'b', ' ', S[2] = 'z', ' ', S[3] = #200);
  SetLength(I, 0); QuickSortIntegerArray(I); WriteLn('empty: ', Length(I));
  I := [42]; QuickSortIntegerArray(I); WriteLn('one: ', I[0]);
  SetLength(S, 0); QuickSortStringArray(S); WriteLn('empty strings: ', Length(S));
  I := [3, 1, 2]; B := I; QuickSortIntegerArray(I); WriteLn('shared storage: ', B[0], ' ', B[1], ' ', B[2]);
  SetLength(I, 100000);
  for k := 0 to High(I) do I[k] := 7;
  QuickSortIntegerArray(I); WriteLn('100000 equal: ', I[0], ' ', I[High(I)]);
  for k := 0 to High(I) do I[k] := k;
  QuickSortIntegerArray(I);
  ok := True; for k := 1 to High(I) do if I[k - 1] > I[k] then ok := False;
  WriteLn('100000 sorted: ', ok);
  for k := 0 to High(I) do I[k] := (k * 7919) mod 100003 - 50000;
  QuickSortIntegerArray(I);
  ok := True; for k := 1 to High(I) do if I[k - 1] > I[k] then ok := False;
  WriteLn('100000 mixed: ', ok);
end.
