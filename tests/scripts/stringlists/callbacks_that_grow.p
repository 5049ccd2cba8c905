{ A comparison called back by CustomSort that needs more than a small run:
  deep recursion with try blocks on every level, a frame larger than a
  page, managed locals, a long expression, and an exception raised and
  caught at depth.  Every call must give the same answer as a direct call. }
uses strings;
var
  L: TStringList;
  i, calls, direct: Integer;

function Depth(n: Integer; const s: string): Integer;
var
  t: string;
begin
  try
    t := s + '.';
    if n = 0 then
    begin
      if Length(t) mod 7 = 3 then
        RaiseException('deep');
      Result := Length(t);
    end
    else
      Result := Depth(n - 1, t);
  finally
    t := '';
  end;
end;

function Wide(k: Integer): Integer;
var
  big: array[0..999] of Integer;
  j: Integer;
begin
  for j := 0 to 999 do big[j] := (j * k) mod 97;
  Result := 0;
  for j := 0 to 999 do Result := Result + big[j];
end;

function Weight(const s: string): Integer;
var
  v: Integer;
begin
  v := StrToInt(s);
  try
    Result := Depth(v mod 200, s);
  except
    Result := -1;
  end;
  Result := Result + Wide(v) mod 5 + ((v + 1) * (v + 2) - (v + 3) * (v + 4) + (v + 5) * (v + 6) - (v + 7) * (v + 8)) mod 3;
end;

function Cmp(List: TStringList; Index1, Index2: Integer): Integer;
var
  a, b: Integer;
begin
  calls := calls + 1;
  a := Weight(List.getStrings(Index1));
  b := Weight(List.getStrings(Index2));
  if a <> b then
    Result := a - b
  else
    Result := StrToInt(List.getStrings(Index1)) - StrToInt(List.getStrings(Index2));
end;

begin
  L.Init;
  for i := 0 to 59 do L.Add(IntToStr((i * 37) mod 61));
  L.CustomSort(@Cmp);
  WriteLn('calls made: ', calls > 0);
  direct := 0;
  for i := 0 to L.getCount - 1 do
  begin
    Write(L.getStrings(i), ':', Weight(L.getStrings(i)), ' ');
    if (i > 0) and (Cmp(L, i - 1, i) > 0) then direct := direct + 1;
  end;
  WriteLn;
  WriteLn('out of order: ', direct);
  L.Free;
end.
