{ A routine without locals of its own that takes a large record by value:
  the loop that releases the record's array at the routine's end counts in
  a temporary of the frame, and the frame has room for it (it was written
  past the frame's end, which for a frame at the end of its block lay
  outside the block). }
type
  TBig = record
    n: Integer;
    nums: array[0..15999] of Integer;
  end;

function First(b: TBig): Integer;
begin
  Result := b.n + b.nums[15999];
end;

var
  b: TBig;
  i, total: Integer;
begin
  b.n := 7;
  b.nums[15999] := 5;
  total := 0;
  for i := 1 to 3 do
    total := total + First(b);
  WriteLn(total);
end.
