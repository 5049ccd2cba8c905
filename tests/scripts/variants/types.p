{ Variant type codes and type tests. }
uses variants, classes;
var
  A, N, V: Variant; r: HRESULT; i64: Int64; u64: QWord; b: Boolean; by: Byte; d: Double; c: Currency;
  s: AnsiString; us: UnicodeString; i32: Integer; t: TVarType;
begin
  WriteLn('SizeOf ', SizeOf(HRESULT), ' ', SizeOf(TVarType), ' Ord(vrNotEqual) ', Ord(vrNotEqual), ' VarByRef ', VarByRef);
  r := -1; WriteLn('HRESULT holds ', r);
  WriteLn('VarType ', VarType(VarArrayCreate([0, 9], VarInteger)), ' ', VarType(VarArrayOf([1, 'a'])), ' ',
          VarType(dupAccept));
  N := VarAsType(Unassigned, VarNull);
  WriteLn('Empty/Null/Clear ', VarIsEmpty(Unassigned), ' ', VarIsNull(VarAsType(Unassigned, VarNull)), ' ',
          VarIsClear(Unassigned), ' ', VarIsClear(N));
  WriteLn('VarIsError ', VarIsError(VarAsError(5), r), ' ', r, ' ', VarType(VarAsError(5)), ' ', VarIsError(N, r), ' ', r);
  i64 := 5; u64 := 5; b := True;
  WriteLn('VarIsOrdinal ', VarIsOrdinal(i64), ' ', VarIsOrdinal(u64), ' ', VarIsOrdinal(b));
  d := 1.5; c := 2.5;
  WriteLn('VarIsFloat ', VarIsFloat(d), ' ', VarIsFloat(c), ' ', VarIsFloat(VarFromDateTime(1.5)));
  by := 3; s := 'x';
  WriteLn('VarIsNumeric ', VarIsNumeric(by), ' ', VarIsNumeric(VarFromDateTime(1)), ' ', VarIsNumeric(s));
  us := 'y'; i32 := 4;
  WriteLn('VarIsStr ', VarIsStr(s), ' ', VarIsStr(us), ' ', VarIsStr(i32));
  WriteLn('VarIsCustom ', VarIsCustom(VarAsError(5)), ' ', VarIsCustom(VarArrayCreate([0, 1], VarInteger)));
  A := VarArrayCreate([0, 3], VarInteger);
  V := VarArrayRef(A); t := VarType(V);
  WriteLn('VarArrayRef ', VarIsArray(A), ' ', VarIsByRef(V), ' ', VarIsArray(V), ' ', (t and $2000) <> 0, ' ',
          (t and $4000) <> 0, ' ', VarIsArray(V, False), ' ', VarIsByRef(A));
  WriteLn('VarTypeIsValidArrayType ', VarTypeIsValidArrayType(VarInteger), ' ', VarTypeIsValidArrayType(VarVariant), ' ',
          VarTypeIsValidArrayType(VarString), ' ', VarTypeIsValidArrayType(VarEmpty), ' ',
          VarTypeIsValidElementType(VarString));
end.
