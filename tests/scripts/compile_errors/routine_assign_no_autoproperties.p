program routine_assign_no_autoproperties;
{$autoproperties off}
{ Without auto-properties, "t^.fn := fn" is an assignment whose right side,
  a routine named alone, is called: it takes a parameter, so this is
  refused; a routine value is stored with "t^.fn := @fn". }
type
  PHolder = ^THolder;
  TFn = function(p: PHolder): PHolder;
  THolder = record
    fn: TFn;
  end;

function Same(p: PHolder): PHolder;
begin
  Result := p;
end;

procedure Store(fn: TFn);
var
  t: PHolder;
begin
  New(t);
  t^.fn := fn;
  WriteLn(t^.fn(t) = t);
  Dispose(t);
end;

begin
  Store(@Same);
end.
