program element_arguments_callees;
{ Holding the array for the call, whatever way the callee reaches the
  resize: through another routine, a forward one, a nested one, a
  procedural value. }
type
  TProc = procedure;
  TCell = record v: Integer; end;
var
  nums: array of Integer;
  cells: array of TCell;
  hook: TProc;

procedure TCell.Add(d: Integer);
begin
  v := v + d;
end;

procedure TCell.Reset;
begin
  SetLength(cells, 0);
  v := -1;
end;

procedure Resize;
begin
  SetLength(nums, 4000);
end;

procedure Indirect(var x: Integer);
begin
  Resize;
  x := 1;
end;

procedure Later(var x: Integer); forward;

procedure ViaForward(var x: Integer);
begin
  Later(x);
  x := x + 1;
end;

procedure Later(var x: Integer);
begin
  SetLength(nums, 5000);
  x := 2;
end;

procedure ViaHook(var x: Integer);
begin
  hook;
  x := 3;
end;

procedure Outer(var x: Integer);
  procedure Inner;
  begin
    SetLength(nums, 6000);
  end;
begin
  Inner;
  x := 4;
end;

procedure PingA(var x: Integer; n: Integer); forward;

procedure PingB(var x: Integer; n: Integer);
begin
  if n = 0 then Resize else PingA(x, n - 1);
  x := 5;
end;

procedure PingA(var x: Integer; n: Integer);
begin
  PingB(x, n);
end;

procedure Calm(var x: Integer; n: Integer);
begin
  if n > 0 then Calm(x, n - 1) else x := x + 100;
end;

var
  i: Integer;
begin
  hook := @Resize;
  SetLength(nums, 3);
  Indirect(nums[1]);
  WriteLn(nums[1], ' ', Length(nums));
  SetLength(nums, 3);
  ViaForward(nums[1]);
  WriteLn(nums[1], ' ', Length(nums));
  SetLength(nums, 3);
  ViaHook(nums[1]);
  WriteLn(nums[1], ' ', Length(nums));
  SetLength(nums, 3);
  Outer(nums[1]);
  WriteLn(nums[1], ' ', Length(nums));
  SetLength(nums, 3);
  PingA(nums[1], 3);
  WriteLn(nums[1], ' ', Length(nums));
  SetLength(nums, 3);
  nums[2] := 1;
  Calm(nums[2], 5);
  WriteLn(nums[2], ' ', Length(nums));
  SetLength(cells, 4);
  for i := 1 to 1000 do cells[i mod 4].Add(i);
  WriteLn(cells[0].v, ' ', cells[1].v, ' ', cells[3].v);
  cells[2].Reset;
  WriteLn(Length(cells));
end.
