program heapsort;
{ Heapsort: SIZE random numbers from a linear congruential generator, sorted
  in place with a binary heap; prints the largest, a middle one and whether
  the result is in order. }
uses strings;

const
  SIZE = 500000;
  IM = 139968;
  IA = 3877;
  IC = 29573;

type
  TNumbers = array of Double;

var
  lastValue: Integer;

function GenRandom(limit: Double): Double;
begin
  lastValue := (lastValue * IA + IC) mod IM;
  Result := limit * lastValue / IM;
end;

{ ra[1..n] is the heap; ra[0] is unused. }
procedure HeapSort(n: Integer; var ra: TNumbers);
var
  i, j, l, ir: Integer;
  rra: Double;
begin
  l := (n shr 1) + 1;
  ir := n;
  while True do
  begin
    if l > 1 then
    begin
      l := l - 1;
      rra := ra[l];
    end
    else
    begin
      rra := ra[ir];
      ra[ir] := ra[1];
      ir := ir - 1;
      if ir = 1 then
      begin
        ra[1] := rra;
        Exit;
      end;
    end;
    i := l;
    j := l shl 1;
    while j <= ir do
    begin
      if (j < ir) and (ra[j] < ra[j + 1]) then
        j := j + 1;
      if rra < ra[j] then
      begin
        ra[i] := ra[j];
        i := j;
        j := j + i;
      end
      else
        j := ir + 1;
    end;
    ra[i] := rra;
  end;
end;

var
  ary: TNumbers;
  i: Integer;
  ok: Boolean;
begin
  lastValue := 42;
  SetLength(ary, SIZE + 1);
  for i := 1 to SIZE do
    ary[i] := GenRandom(1.0);
  HeapSort(SIZE, ary);
  ok := True;
  for i := 1 to SIZE - 1 do
    if ary[i] > ary[i + 1] then
      ok := False;
  WriteLn(Format('%.9f', [ary[SIZE]]));
  WriteLn(Format('%.9f', [ary[SIZE div 2]]));
  if ok then
    WriteLn('sorted')
  else
    WriteLn('NOT sorted');
end.
