program routine_assign_no_args;
{ With auto-properties, "g := h" for a routine-typed g is the call g(h):
  a function without parameters cannot take h. }
type
  TGet = function: Integer;

function Seven: Integer;
begin
  Result := 7;
end;

procedure Keep(h: TGet);
var
  g: TGet;
begin
  g := h;
  WriteLn(g);
end;

begin
  Keep(@Seven);
end.
