program core_text_local_operator;
{ An operator declared inside a routine is found there and in the routines
  nested in it, beside the operators of the program; one overridden inside
  a routine runs there only and reaches the program's as inherited. }
type
  TV = record
    x, y: Integer;
  end;

operator +(a, b: TV): TV;
begin
  Result.x := a.x + b.x;
  Result.y := a.y + b.y;
end;

function V(x, y: Integer): TV;
begin
  Result.x := x;
  Result.y := y;
end;

procedure Show(const s: string; const v: TV);
begin
  WriteLn(s, ' (', v.x, ', ', v.y, ')');
end;

procedure Local;
  operator *(a: TV; k: Integer): TV;
  begin
    Result.x := a.x * k;
    Result.y := a.y * k;
  end;
  operator <(a, b: TV): Boolean;
  begin
    Result := (a.x < b.x) and (a.y < b.y);
  end;
  procedure Nested;
  begin
    Show('nested *', V(1, 2) * 3);
  end;
var
  p: TV;
begin
  p := V(1, 2) * 2 + V(10, 10);
  Show('local * and +', p);
  WriteLn('local < ', V(1, 1) < p, ' ', p < V(0, 0));
  Nested;
end;

procedure Overridden;
  operator +(a, b: TV): TV; override;
  begin
    Result := inherited(a, b);
    Result.y := -Result.y;
  end;
begin
  Show('overridden +', V(1, 2) + V(3, 4));
end;

begin
  Local;
  Overridden;
  Show('program +', V(1, 2) + V(3, 4));
end.
