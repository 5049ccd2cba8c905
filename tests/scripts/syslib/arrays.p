var
  la: TLongIntArray; sa, sb, sc: TStringArray; ca: TCharArray; ba: TBooleanArray;
  ea: TExtendedArray; da: TDoubleArray; s: String; n: Longint;

procedure Show(const a: TStringArray);
var i: Integer;
begin
  Write('[');
  for i := 0 to Length(a) - 1 do
  begin
    if i > 0 then Write(', ');
    Write(a[i]);
  end;
  WriteLn(']');
end;

begin
  SetLength(la, 0); Write(ArrayAll(la), ' ');
  SetLength(la, 2); la[0] := 1; la[1] := 0; Write(ArrayAll(la), ' ');
  SetLength(sa, 2); sa[0] := 'a'; sa[1] := ''; Write(ArrayAll(sa), ' ');
  SetLength(ca, 2); ca[0] := 'a'; ca[1] := #0; WriteLn(ArrayAll(ca));

  SetLength(la, 2); la[0] := 0; la[1] := -1; Write(ArrayAny(la), ' ');
  la[1] := 1; Write(ArrayAny(la), ' ');
  SetLength(la, 0); Write(ArrayAny(la), ' ');
  SetLength(ba, 2); ba[0] := False; ba[1] := True; WriteLn(ArrayAny(ba));

  SetLength(sa, 1); sa[0] := 'a';
  SetLength(sb, 2); sb[0] := 'b'; sb[1] := 'c';
  sc := ArrayConcat(sa, sb); Show(sc);
  SetLength(sa, 2); sa[0] := 'a'; sa[1] := 'b'; WriteLn(ArrayJoin(sa));
  SetLength(la, 2); la[0] := 1; la[1] := 2; WriteLn(ArrayJoin(la));
  SetLength(sa, 0); WriteLn('[', ArrayJoin(sa), ']');

  SetLength(sa, 3); sa[0] := 'b'; sa[1] := 'a'; sa[2] := 'b';
  s := 'b'; Write(ArrayIndexOf(s, sa), ' ');
  SetLength(sa, 0); s := 'z'; Write(ArrayIndexOf(s, sa), ' ');
  SetLength(sa, 3); sa[0] := 'xyz'; sa[1] := 'wor'; sa[2] := 'hell';
  WriteLn(PosStringArray('hello world', sa));

  SetLength(sa, 2); sa[0] := 'a'; sa[1] := 'b'; ArrayPop(sa); Show(sa);
  SetLength(sa, 0); ArrayPop(sa); Show(sa);
  SetLength(sa, 1); sa[0] := 'a'; ArrayPush('c', sa); Show(sa);
  { the copy keeps its elements when the variable changes }
  sb := sa; ArrayPush('d', sa); Show(sb); Show(sa);

  SetLength(sa, 2); sa[0] := 'x'; sa[1] := 'y'; s := ArrayShift(sa); Write(s, ' '); Show(sa);
  SetLength(sa, 0); s := ArrayShift(sa); WriteLn('[', s, ']');
  SetLength(la, 0); n := ArrayShift(la); WriteLn(n);

  SetLength(la, 3); la[0] := 3; la[1] := 1; la[2] := 2; WriteLn(ArrayMin(la), ' ', ArrayMax(la));
  SetLength(la, 0); WriteLn(ArrayMin(la), ' ', ArrayMax(la));
  SetLength(la, 2); la[0] := 2147483647; la[1] := 1; Write(ArraySum(la), ' ');
  la[0] := 1; la[1] := 2; Write(ArrayAvg(la), ' ');
  la[0] := -3; la[1] := -4; WriteLn(ArrayAvg(la));
  SetLength(ea, 0); Write(ArrayGeoAvg(ea), ' ');
  SetLength(ea, 2); ea[0] := 2; ea[1] := 8; WriteLn(ArrayGeoAvg(ea));

  StrToArray('[a, b, c]', sa); Show(sa);
  StrToArray('[1,2,3]', sa); WriteLn(Length(sa), ' [', sa[0], '] [', sa[1], '] [', sa[2], ']');
  StrToArray('[1.5, x]', da); WriteLn(Length(da), ' ', da[0], ' ', da[1]);
  StrToArray('[x, yz]', ca); WriteLn(Length(ca), ' ', ca[0], ' ', ca[1]);
  StrToArray('[a, , b]', ca); WriteLn(Length(ca), ' ', Ord(ca[1]));
end.
