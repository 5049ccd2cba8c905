program records;
{ Records with routines, the stand-in for classes: 100 bodies move in a box
  for 4,000 steps through methods of their record types; records also pass
  by value (Sum works on its own copy) and by var (Swap). }
const
  COUNT = 100;
  STEPS = 4000;

type
  TVec = record
    x, y: Integer;
  end;
  TBody = record
    pos, vel: TVec;
    bounces: Integer;
  end;

procedure TVec.Init(ax, ay: Integer);
begin
  x := ax;
  y := ay;
end;

procedure TVec.Add(const v: TVec);
begin
  x := x + v.x;
  y := y + v.y;
end;

function TVec.Dot(const v: TVec): Integer;
begin
  Result := x * v.x + y * v.y;
end;

procedure TBody.Advance;
begin
  pos.Add(vel);
  if (pos.x < 0) or (pos.x > 1000) then
  begin
    vel.x := -vel.x;
    bounces := bounces + 1;
  end;
  if (pos.y < 0) or (pos.y > 1000) then
  begin
    vel.y := -vel.y;
    bounces := bounces + 1;
  end;
end;

function Sum(a, b: TVec): TVec;
begin
  a.Add(b);
  Result := a;
end;

procedure Swap(var a, b: TVec);
var
  t: TVec;
begin
  t := a;
  a := b;
  b := t;
end;

var
  bodies: array[0..COUNT - 1] of TBody;
  center: TVec;
  i, tick, bounces, energy: Integer;
begin
  for i := 0 to COUNT - 1 do
  begin
    bodies[i].pos.Init(i * 7 mod 1000, i * 13 mod 1000);
    bodies[i].vel.Init(i mod 7 + 1, i mod 5 + 2);
    bodies[i].bounces := 0;
  end;
  center.Init(0, 0);
  energy := 0;
  for tick := 1 to STEPS do
  begin
    for i := 0 to COUNT - 1 do
      bodies[i].Advance;
    for i := 0 to COUNT - 1 do
      center := Sum(center, bodies[i].pos);
    if tick mod 2 = 0 then
      Swap(bodies[0].vel, bodies[COUNT - 1].vel);
    energy := energy + bodies[tick mod COUNT].vel.Dot(bodies[tick mod COUNT].vel);
  end;
  bounces := 0;
  for i := 0 to COUNT - 1 do
    bounces := bounces + bodies[i].bounces;
  WriteLn(IntToStr(center.x) + ' ' + IntToStr(center.y) + ' ' + IntToStr(bounces) + ' ' + IntToStr(energy));
end.
