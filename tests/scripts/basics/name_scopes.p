program NameScopes;
// The same names looked up again and again while scopes open and close
// around them: globals, locals hiding them, with entries (nested too),
// parameters seen from nested routines.
type
  TRec = record
    x: Integer;
    s: string;
  end;

var
  x: Integer;
  s: string;
  r: TRec;

procedure Locals;
var
  x: string;
begin
  x := 'local';
  WriteLn(x);
  with r do
  begin
    x := x + 10;
    s := s + '!';
    WriteLn(x, ' ', s);
  end;
  WriteLn(x, ' ', s);
end;

function Nested(x: Integer): Integer;
  function Inner: Integer;
  begin
    Result := x * 10;
  end;
begin
  Result := Inner + x;
end;

function Shadow(s: string): string;
var
  r: Integer;
begin
  r := Length(s);
  Result := s + IntToStr(r);
end;

begin
  x := 1;
  s := 'g';
  r.x := 2;
  r.s := 'r';
  WriteLn(x, ' ', s);
  with r do
    WriteLn(x, ' ', s);
  WriteLn(x, ' ', s);
  Locals;
  WriteLn(r.x, ' ', r.s);
  WriteLn(Nested(3));
  WriteLn(Shadow('ab'));
  with r do
  begin
    x := x + 1;
    with r do
      x := x + 1;
  end;
  x := x + 1;
  WriteLn(x, ' ', r.x);
end.
