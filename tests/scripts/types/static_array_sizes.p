type
  TA1 = array[1..1] of Byte;
  TA2 = array[1..2] of Byte;
  TA3 = array[1..3] of Byte;
  TA4 = array[1..4] of Byte;
  TA7 = array[1..7] of Byte;
  TA8 = array[1..8] of Byte;
  TA12 = array[1..12] of Byte;
  TA100 = array[1..100] of Byte;
function Sum1(v: TA1): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 1 do Result := Result + v[i];
  v[1] := 0;
end;
function Last1(const v: TA1): Integer; begin Result := v[1]; end;
function Sum2(v: TA2): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 2 do Result := Result + v[i];
  v[1] := 0;
end;
function Last2(const v: TA2): Integer; begin Result := v[2]; end;
function Sum3(v: TA3): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 3 do Result := Result + v[i];
  v[1] := 0;
end;
function Last3(const v: TA3): Integer; begin Result := v[3]; end;
function Sum4(v: TA4): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 4 do Result := Result + v[i];
  v[1] := 0;
end;
function Last4(const v: TA4): Integer; begin Result := v[4]; end;
function Sum7(v: TA7): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 7 do Result := Result + v[i];
  v[1] := 0;
end;
function Last7(const v: TA7): Integer; begin Result := v[7]; end;
function Sum8(v: TA8): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 8 do Result := Result + v[i];
  v[1] := 0;
end;
function Last8(const v: TA8): Integer; begin Result := v[8]; end;
function Sum12(v: TA12): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 12 do Result := Result + v[i];
  v[1] := 0;
end;
function Last12(const v: TA12): Integer; begin Result := v[12]; end;
function Sum100(v: TA100): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 100 do Result := Result + v[i];
  v[1] := 0;
end;
function Last100(const v: TA100): Integer; begin Result := v[100]; end;
var
  a1: TA1;
  a2: TA2;
  a3: TA3;
  a4: TA4;
  a7: TA7;
  a8: TA8;
  a12: TA12;
  a100: TA100;
  i: Integer;
begin
  for i := 1 to 1 do a1[i] := i;
  WriteLn(1, ': ', Sum1(a1), ' ', Last1(a1), ' ', a1[1]);
  for i := 1 to 2 do a2[i] := i;
  WriteLn(2, ': ', Sum2(a2), ' ', Last2(a2), ' ', a2[1]);
  for i := 1 to 3 do a3[i] := i;
  WriteLn(3, ': ', Sum3(a3), ' ', Last3(a3), ' ', a3[1]);
  for i := 1 to 4 do a4[i] := i;
  WriteLn(4, ': ', Sum4(a4), ' ', Last4(a4), ' ', a4[1]);
  for i := 1 to 7 do a7[i] := i;
  WriteLn(7, ': ', Sum7(a7), ' ', Last7(a7), ' ', a7[1]);
  for i := 1 to 8 do a8[i] := i;
  WriteLn(8, ': ', Sum8(a8), ' ', Last8(a8), ' ', a8[1]);
  for i := 1 to 12 do a12[i] := i;
  WriteLn(12, ': ', Sum12(a12), ' ', Last12(a12), ' ', a12[1]);
  for i := 1 to 100 do a100[i] := i;
  WriteLn(100, ': ', Sum100(a100), ' ', Last100(a100), ' ', a100[1]);
end.
