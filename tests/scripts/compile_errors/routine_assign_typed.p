program routine_assign_typed;
{ With auto-properties, "t^.fn := fn" for a routine-typed field is the call
  t^.fn(fn): a routine value is no Int32 argument. }
type
  TFn = function(x: Integer): Integer;
  PHolder = ^THolder;
  THolder = record
    fn: TFn;
  end;

function Twice(x: Integer): Integer;
begin
  Result := 2 * x;
end;

procedure Store(fn: TFn);
var
  t: PHolder;
begin
  New(t);
  t^.fn := fn;
  WriteLn(t^.fn(21));
  Dispose(t);
end;

begin
  Store(@Twice);
end.
