program fannkuch;
{ fannkuch-redux: flips of pancake stacks over every permutation of SIZE
  elements, with the checksum of the alternating sum of flip counts. }
uses strings;

const
  SIZE = 10;

function FannkuchRedux(n: Integer; out checksum: Integer): Integer;
var
  perm1, perm, count: array of Integer;
  maxFlips, permCount, r, i, j, k, t, flips, perm0: Integer;
begin
  SetLength(perm1, n);
  SetLength(perm, n);
  SetLength(count, n);
  for i := 0 to n - 1 do
    perm1[i] := i;
  maxFlips := 0;
  checksum := 0;
  permCount := 0;
  r := n;
  while True do
  begin
    while r <> 1 do
    begin
      count[r - 1] := r;
      r := r - 1;
    end;
    for i := 0 to n - 1 do
      perm[i] := perm1[i];
    flips := 0;
    k := perm[0];
    while k <> 0 do
    begin
      i := 0;
      j := k;
      while i < j do
      begin
        t := perm[i];
        perm[i] := perm[j];
        perm[j] := t;
        i := i + 1;
        j := j - 1;
      end;
      flips := flips + 1;
      k := perm[0];
    end;
    if flips > maxFlips then
      maxFlips := flips;
    if permCount mod 2 = 0 then
      checksum := checksum + flips
    else
      checksum := checksum - flips;
    while True do
    begin
      if r = n then
      begin
        Result := maxFlips;
        Exit;
      end;
      perm0 := perm1[0];
      i := 0;
      while i < r do
      begin
        perm1[i] := perm1[i + 1];
        i := i + 1;
      end;
      perm1[r] := perm0;
      count[r] := count[r] - 1;
      if count[r] > 0 then
        Break;
      r := r + 1;
    end;
    permCount := permCount + 1;
  end;
end;

var
  checksum, flips: Integer;
begin
  flips := FannkuchRedux(SIZE, checksum);
  WriteLn(checksum);
  WriteLn(Format('Pfannkuchen(%d) = %d', [SIZE, flips]));
end.
