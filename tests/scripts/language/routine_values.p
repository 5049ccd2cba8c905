program routine_values;
{ Storing a routine value into every kind of target, and what a plain
  assignment to a routine-typed target means: with the auto-properties
  option (on by default) "target := value" is the call target(value), so
  a routine value is stored with "@".  Each row stores with "@", calls the
  stored routine, then assigns without "@" and shows that the routine held
  by the target was called with the value (and the target kept it). }
type
  TFn = function(p: Pointer): Integer;
  TGet = function: Integer;
  PHolder = ^THolder;
  THolder = record
    fn: TFn;
  end;

var
  calls: Integer;
  argSeen: string; { 'v' for a value, 'n' for nil, one letter per call }
  g: TFn;
  arr: array[0..2] of TFn;

function First(p: Pointer): Integer;
begin
  calls := calls + 1;
  if p <> nil then argSeen := argSeen + 'v' else argSeen := argSeen + 'n';
  Result := 1;
  if p <> nil then Result := 10;
end;

function Second(p: Pointer): Integer;
begin
  calls := calls + 100;
  if p <> nil then argSeen := argSeen + 'v' else argSeen := argSeen + 'n';
  Result := 2;
  if p <> nil then Result := 20;
end;

procedure Show(const Shape: string; Got: Integer);
begin
  WriteLn(Shape, ': ', Got, ' calls=', calls, ' args=', argSeen);
  calls := 0;
  argSeen := '';
end;

function Seven: Integer;
begin
  calls := calls + 1;
  Result := 7;
end;

{ A routine without parameters: stored with "@", named alone it is called. }
procedure NoParams(h: TGet);
var
  get: TGet;
  n: Integer;
begin
  get := @h;
  n := get;
  Show('no parameters, stored then named alone', n);
  Show('no parameters, named alone as an argument', get);
end;

{ fn is a routine-typed parameter, as in a task table that a caller fills. }
procedure Shapes(fn: TFn);
var
  loc: TFn;
  h: PHolder;
  r: THolder;
  i: Integer;

  procedure ThroughVar(var v: TFn);
  begin
    v := @fn;
    Show('var parameter, stored', v(nil));
    v := fn;
    Show('var parameter, plain assignment calls it', v(nil));
  end;

begin
  loc := @fn;
  Show('local, stored', loc(nil));
  loc := fn;
  Show('local, plain assignment calls it', loc(nil));

  g := @fn;
  Show('global, stored', g(nil));
  g := fn;
  Show('global, plain assignment calls it', g(nil));

  ThroughVar(@loc);

  i := 1;
  arr[i] := @fn;
  Show('array element, stored', arr[i](nil));
  arr[i] := fn;
  Show('array element, plain assignment calls it', arr[i](nil));

  New(h);
  h^.fn := @fn;
  Show('field through a pointer, stored', h^.fn(nil));
  h^.fn := fn;
  Show('field through a pointer, plain assignment calls it', h^.fn(nil));

  with h^ do
  begin
    fn := @Second;
    Show('field through with, stored', fn(nil));
    fn := @First;
    Show('field through with, restored', h^.fn(nil));
  end;
  Dispose(h);

  r.fn := @fn;
  Show('record field, stored', r.fn(nil));
  r.fn := fn;
  Show('record field, plain assignment calls it', r.fn(nil));
end;

begin
  calls := 0;
  Shapes(@First);
  NoParams(@Seven);
  { A routine named with "@" and a routine-typed parameter hold the same
    value: both stores above and below call First. }
  g := @Second;
  Show('global, routine named with @', g(nil));
end.
