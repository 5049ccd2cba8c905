program element_arguments_order;
{ An element of a dynamic array named before something that resizes the
  array runs: a later argument of the same call, or the body of a with
  statement.  The array is held until the call (or the with statement)
  is done, even where the routine called resizes nothing itself. }
uses strings;
type
  TPt = record x, y: Integer; end;
var
  a: array of Integer;
  ss: array of string;
  pts: array of TPt;

function Grow: Integer;
begin
  SetLength(a, 0);
  SetLength(a, 5000);
  Result := 1;
end;

function GrowStrings: Integer;
begin
  SetLength(ss, 0);
  SetLength(ss, 5000);
  Result := 1;
end;

procedure Add(var x: Integer; n: Integer);
begin
  x := x + n;
end;

procedure Swap(var x, y: Integer);
var t: Integer;
begin
  t := x; x := y; y := t;
end;

procedure Put(var p: TPt; n: Integer);
begin
  p.x := n;
end;

procedure Empty(var v: Integer);
begin
  SetLength(pts, 0);
  v := 9;
end;

procedure TPt.Reset;
begin
  SetLength(pts, 0);
  x := 1;
  y := 2;
end;

begin
  SetLength(a, 3);
  a[0] := 7;
  Add(a[0], Grow);
  WriteLn('add ', Length(a), ' ', a[0]);

  SetLength(a, 3);
  a[0] := 7;
  Swap(a[0], a[Grow]);
  WriteLn('swap ', Length(a), ' ', a[0], ' ', a[1]);

  SetLength(a, 3);
  Inc(a[0], Grow);
  WriteLn('inc ', Length(a), ' ', a[0]);

  SetLength(pts, 2);
  Put(pts[0], Grow);
  WriteLn('put ', Length(pts), ' ', pts[0].x);

  SetLength(ss, 3);
  ss[0] := 'hello' + IntToStr(Length(ss));
  Delete(ss[0], 1, GrowStrings);
  WriteLn('delete ', Length(ss), ' [', ss[0], ']');
  SetLength(ss, 3);
  ss[0] := 'hello' + IntToStr(Length(ss));
  Insert('ab', ss[0], GrowStrings);
  WriteLn('insert ', Length(ss), ' [', ss[0], ']');

  SetLength(pts, 2);
  with pts[1] do Empty(x);
  WriteLn('with call ', Length(pts));
  SetLength(pts, 2);
  with pts[1] do
  begin
    Reset;
    WriteLn('with method ', x, ' ', Length(pts));
  end;
  SetLength(pts, 2);
  with pts[1] do
  begin
    SetLength(pts, 0);
    x := 5;
  end;
  WriteLn('with body ', Length(pts));

  { Nothing resized: the with statement writes the element as ever. }
  SetLength(pts, 3);
  with pts[2] do
  begin
    x := 4;
    y := x * 2;
  end;
  WriteLn('with calm ', pts[2].x, ' ', pts[2].y);
end.
