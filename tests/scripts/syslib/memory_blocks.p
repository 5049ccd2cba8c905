{ AllocMem, ReallocMem and FreeMem over blocks of every small size, each
  size made, dirtied and freed several times: a new block always reads as
  zeros, a grown one keeps its bytes, and the blocks of one size never
  overlap while they live. }
var
  p, q: Pointer;
  n, round, k, dirty, lost, overlaps: Integer;
  a: array of Variant;

function ByteAt(x: Pointer; i: Integer): Byte;
begin
  Result := PByte(PtrUInt(x) + PtrUInt(i))^;
end;

procedure SetByte(x: Pointer; i: Integer; b: Byte);
begin
  PByte(PtrUInt(x) + PtrUInt(i))^ := b;
end;

begin
  dirty := 0; lost := 0; overlaps := 0;
  for round := 1 to 3 do
    for n := 1 to 300 do
    begin
      p := AllocMem(n);
      for k := 0 to n - 1 do
        if ByteAt(p, k) <> 0 then dirty := dirty + 1;
      FillMem(p^, n, 255);
      q := AllocMem(n);
      for k := 0 to n - 1 do
        if ByteAt(q, k) <> 0 then dirty := dirty + 1;
      if (PtrUInt(q) + PtrUInt(n) > PtrUInt(p)) and (PtrUInt(p) + PtrUInt(n) > PtrUInt(q)) then
        overlaps := overlaps + 1;
      FillMem(q^, n, 170);
      { grown and shrunk: the bytes up to the smaller size stay }
      for k := 0 to n - 1 do SetByte(p, k, k mod 251);
      ReallocMem(p, n + 40);
      for k := 0 to n - 1 do
        if ByteAt(p, k) <> k mod 251 then lost := lost + 1;
      ReallocMem(p, n div 2 + 1);
      for k := 0 to n div 2 do
        if ByteAt(p, k) <> k mod 251 then lost := lost + 1;
      for k := 0 to n - 1 do
        if ByteAt(q, k) <> 170 then lost := lost + 1;
      FreeMem(q);
      FreeMem(p);
    end;
  WriteLn('dirty bytes in new blocks: ', dirty);
  WriteLn('bytes lost by a move: ', lost);
  WriteLn('live blocks overlapping: ', overlaps);
  p := nil;
  FreeMem(p);
  ReallocMem(p, 24);
  for k := 0 to 23 do SetByte(p, k, 7);
  ReallocMem(p, 0);
  WriteLn('ReallocMem to 0 gives nil: ', p = nil);
  p := AllocMem(0);
  WriteLn('AllocMem(0) gives nil: ', p = nil);
  FreeMem(p, 0);
  GetMem(p, 16);
  FreeMem(p);
  { arrays grown element by element, copied, and changed after the copy }
  for round := 1 to 3 do
  begin
    SetLength(a, 0);
    for n := 1 to 20 do
    begin
      SetLength(a, n);
      a[n - 1] := 'v' + IntToStr(n * round);
    end;
  end;
  WriteLn(Length(a), ' ', a[0], ' ', a[19]);
  try
    p := AllocMem(-1);
    WriteLn('no error');
  except
    WriteLn('AllocMem(-1) raises ', Exception.ClassName, ': ', Exception.Message);
  end;
end.
