program element_arguments;
{ A routine given an element of a dynamic array by reference (a var or
  const parameter, a record method's Self) that resizes or empties the
  array: the element's old block stays alive until the call returns. }
uses strings;
type
  TPoint = record x, y: Integer; end;
  TRow = array of Integer;
var
  nums: array of Integer;
  grid: array of TRow;
  pts: array of TPoint;
  log: string;

procedure Grow(var x: Integer);
begin
  SetLength(nums, 1000);
  x := 42;
  nums[999] := x;
end;

procedure Empty(var x: Integer);
begin
  SetLength(grid, 0);
  x := x + 1;
  log := log + 'empty ' + IntToStr(x) + ';';
end;

procedure Show(const p: TPoint);
begin
  SetLength(pts, 0);
  SetLength(pts, 3000);
  log := log + 'show ' + IntToStr(p.x) + ',' + IntToStr(p.y) + ';';
end;

procedure TPoint.Move(dx: Integer);
begin
  SetLength(pts, 5000);
  x := x + dx;
  log := log + 'move ' + IntToStr(x) + ';';
end;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;

procedure Bump(var x: Integer);
begin
  x := x + 1;
end;

procedure Fail(var x: Integer);
begin
  x := 0;
  SetLength(nums, 10);
  raise 'failed';
end;

procedure GrowRow(var x: Integer);
begin
  SetLength(grid[0], 100);
  x := 5;
end;

procedure Outer(var a: TRow);
begin
  a[1] := 1;
  GrowRow(a[1]);
  WriteLn('outer ', a[1], ' ', Length(a));
end;

var
  i, total: Integer;
begin
  SetLength(nums, 3);
  nums[1] := 7;
  Grow(nums[1]);
  WriteLn('grow ', nums[1], ' ', nums[999], ' ', Length(nums));

  SetLength(grid, 2);
  SetLength(grid[1], 4);
  grid[1][2] := 10;
  Empty(grid[1][2]);
  WriteLn(log, ' ', Length(grid));

  log := '';
  SetLength(pts, 2);
  pts[1].x := 3; pts[1].y := 4;
  Show(pts[1]);
  pts[1].x := 5;
  pts[1].Move(10);
  WriteLn(log, ' ', pts[1].x, ' ', Length(pts));

  { Without a resize the element is written as ever. }
  SetLength(nums, 5);
  for i := 0 to 4 do nums[i] := i * 10;
  Swap(nums[0], nums[4]);
  Bump(nums[2]);
  WriteLn(nums[0], ' ', nums[2], ' ', nums[4]);
  total := 0;
  for i := 1 to 100000 do Bump(nums[i mod 5]);
  for i := 0 to 4 do total := total + nums[i];
  WriteLn(total);

  try
    Fail(nums[3]);
  except
    WriteLn('caught ', Length(nums));
  end;
  SetLength(nums, 20);
  nums[19] := 1;
  WriteLn(nums[19], ' ', Length(nums));

  SetLength(grid, 1);
  SetLength(grid[0], 2);
  SetLength(nums, 0);
  Outer(grid[0]);
end.
