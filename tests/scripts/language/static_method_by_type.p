{ A static routine of a record type, called through the type's name, has
  its result type wherever it stands: in an expression, as the argument of
  a routine, of an overloaded routine and of WriteLn. }
uses strings;
type
  TP = record
    x: Integer;
  end;

function TP.Twice(k: Integer): Integer; static;
begin
  Result := 2 * k;
end;

function TP.Name: string; static;
begin
  Result := 'TP';
end;

function TP.Plus(k: Integer): Integer;
begin
  Result := x + k;
end;

procedure Show(v: Integer);
begin
  WriteLn('Show ', v);
end;

var
  p: TP;
  n: Integer;
begin
  n := TP.Twice(3) + 1;
  WriteLn(n);
  Show(TP.Twice(5));
  WriteLn(IntToStr(TP.Twice(6)));
  WriteLn(TP.Twice(7), ' ', TP.Name, ' ', Length(TP.Name));
  p.x := 10;
  WriteLn(p.Plus(TP.Twice(1)), ' ', p.Twice(2));
end.
