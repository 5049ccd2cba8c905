{ Variant conversions and comparisons. }
uses variants, datetime;
var
  N, V, D, A: Variant; i: Integer; e: Extended; b: Boolean; ws: WideString; us: UnicodeString; s: String;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName);
end;

function Rel(r: TVariantRelationship): String;
begin
  case r of
    vrEqual: Result := 'vrEqual'; vrLessThan: Result := 'vrLessThan';
    vrGreaterThan: Result := 'vrGreaterThan'; else Result := 'vrNotEqual';
  end;
end;

begin
  N := VarAsType(Unassigned, VarNull);
  WriteLn('VarToStr(Null) "', VarToStr(N), '" Def "', VarToStrDef(N, 'd'), '" Unassigned "', VarToStrDef(Unassigned, 'd'), '"');
  i := 12; e := 2.5; b := True;
  WriteLn('VarToStr ', VarToStr(i), ' ', VarToStr(e), ' ', VarToStr(b));
  s := 'abc';
  ws := VarToWideStr(s); us := VarToUnicodeStr(s);
  WriteLn('Wide ', ws, ' ', us, ' ', VarToWideStrDef(N, 'dw'), ' ', VarToUnicodeStrDef(N, 'du'), ' ', VarToUnicodeStrDef(s, 'du'));
  V := VarAsType('12', VarInteger); WriteLn('VarAsType(''12'', VarInteger) ', VarType(V), ' ', V);
  V := VarAsType(12, VarString); WriteLn('VarAsType(12, VarString) ', VarType(V), ' ', V);
  try V := VarAsType('x', VarInteger) except Report('VarAsType(''x'', VarInteger)') end;
  WriteLn('VarToDateTime ', VarToDateTime(VarFromDateTime(45356.25)), ' ', VarType(VarFromDateTime(1)), ' ',
          VarToDateTime('03/05/24') = EncodeDate(2024, 3, 5));
  try VarToDateTime('not a date') except Report('VarToDateTime(''not a date'')') end;
  { a cast to a date reads text as VarToDateTime does }
  WriteLn('VarAsType date ', VarType(VarAsType('03/05/24', VarDate)), ' ',
          VarToDateTime(VarAsType('03/05/24', VarDate)) = EncodeDate(2024, 3, 5), ' ',
          Double(VarAsType('45356.5', VarDate)));
  try VarAsType('not a date', VarDate) except Report('VarAsType(''not a date'', VarDate)') end;
  WriteLn('VarInRange ', VarInRange(5, 1, 10), ' ', VarInRange(11, 1, 10), ' ', VarInRange(1, 1, 10));
  WriteLn('VarEnsureRange ', VarEnsureRange(15, 1, 10), ' ', VarEnsureRange(-3, 1, 10), ' ', VarEnsureRange(4, 1, 10));
  WriteLn('VarSameValue ', VarSameValue(2, 2.0), ' ', VarSameValue('2', 2), ' ', VarSameValue(1, 2), ' ',
          VarSameValue(N, N), ' ', VarSameValue(N, 0));
  WriteLn('VarCompareValue ', Rel(VarCompareValue(1, 2)), ' ', Rel(VarCompareValue(2, 1)), ' ', Rel(VarCompareValue(2, 2)),
          ' ', Rel(VarCompareValue(N, 1)), ' ', Rel(VarCompareValue(N, N)), ' ', Rel(VarCompareValue(1, N)));
  A := VarArrayOf([1, 'two', 3.5]);
  VarCopyNoInd(D, VarArrayRef(A));
  WriteLn('VarCopyNoInd ', VarIsArray(D), ' ', VarIsByRef(D), ' ', VarArrayHighBound(D, 1), ' ', VarArrayGet(D, [1]));
  VarArraySet(D, 'changed', [1]);
  WriteLn('copy is its own: ', VarArrayGet(A, [1]), ' ', VarArrayGet(D, [1]));
  VarCopyNoInd(D, 7); WriteLn('VarCopyNoInd(7) ', D);
end.
