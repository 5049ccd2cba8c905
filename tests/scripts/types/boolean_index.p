{ True is a LongBool of -1, and so is a comparison: as an index of an
  array over Boolean, and as a bound of a range, it stands for 1. }
type
  TBR = False..True;
var
  q: array[TBR] of Integer;
  x: TBR;
  flags: array[Boolean] of Integer;
  names: array[False..True] of string;
  i: Integer;
  b: Boolean;
  lb: LongBool;

function Big(x: Integer): Boolean;
begin
  Result := x > 10;
end;

begin
  flags[False] := 10;
  flags[True] := 20;
  i := 5;
  WriteLn(flags[i > 1], ' ', flags[i < 1], ' ', flags[True], ' ', flags[False]);
  flags[i > 1] := flags[i > 1] + 1;
  b := i > 1;
  lb := i > 1;
  WriteLn(flags[b], ' ', flags[lb], ' ', flags[not b], ' ', flags[Big(i)], ' ', flags[(i > 1) and (i < 9)]);
  names[i = 5] := 'five';
  names[i <> 5] := 'other';
  WriteLn(names[True], ' ', names[False], ' ', names[2 > 1]);
  WriteLn(Low(names), ' ', High(names), ' ', Length(names));
  for b := False to True do
    Write(names[b], ' ');
  WriteLn;
  { a named range of Boolean }
  WriteLn(Length(q), ' ', Ord(Low(TBR)), ' ', Ord(High(TBR)));
  for x := Low(TBR) to High(TBR) do
    q[x] := Ord(x) + 7;
  WriteLn(q[False], ' ', q[1 > 0]);
end.
