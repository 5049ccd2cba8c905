program sort;
{ Quicksort of 500,000 numbers from a fixed linear congruential generator,
  then a check that the array is in order. }
const
  N = 500000;
var
  a: array of Integer;
  seed: Int64;
  k: Integer;
  ok: Boolean;
  verdict: string;

procedure QuickSort(lo, hi: Integer);
var
  i, j, pivot, t: Integer;
begin
  while lo < hi do
  begin
    pivot := a[(lo + hi) div 2];
    i := lo;
    j := hi;
    while i <= j do
    begin
      while a[i] < pivot do
        i := i + 1;
      while a[j] > pivot do
        j := j - 1;
      if i <= j then
      begin
        t := a[i];
        a[i] := a[j];
        a[j] := t;
        i := i + 1;
        j := j - 1;
      end;
    end;
    if j - lo < hi - i then
    begin
      QuickSort(lo, j);
      lo := i;
    end
    else
    begin
      QuickSort(i, hi);
      hi := j;
    end;
  end;
end;

begin
  SetLength(a, N);
  seed := 42;
  for k := 0 to N - 1 do
  begin
    seed := (seed * 1103515245 + 12345) mod 2147483648;
    a[k] := seed div 16;
  end;
  QuickSort(0, N - 1);
  ok := True;
  for k := 1 to N - 1 do
    if a[k - 1] > a[k] then
      ok := False;
  if ok then
    verdict := 'sorted'
  else
    verdict := 'NOT SORTED';
  WriteLn(IntToStr(a[0]) + ' ' + IntToStr(a[N div 2]) + ' ' + IntToStr(a[N - 1]) + ' ' + verdict);
end.
