program nested_two_levels;
{ Routines nested two levels in call themselves and each other: the
  variables of every enclosing routine they reach (a parameter, a local,
  a function's Result) are the same variables all the way in. }

procedure Outer(a: Integer);
var
  total: Integer;

  procedure Middle(m: Integer);
  var
    calls: Integer;

    procedure Bump(k: Integer);
    begin
      total := total + k * a;
      calls := calls + 1;
    end;

    procedure Down(k: Integer);
    begin
      Bump(k);
      if k > 0 then
        Down(k - 1)
      else
        a := a + 100;
    end;

  begin
    calls := 0;
    Down(m);
    WriteLn('calls ', calls);
  end;

begin
  total := 0;
  Middle(3);
  WriteLn('total ', total, ', a ', a);
end;

function Count(n: Integer): Integer;

  procedure Level1;

    procedure Level2(k: Integer);
    begin
      Result := Result + 1;
      if k > 1 then Level2(k - 1);
    end;

  begin
    Level2(n);
  end;

begin
  Result := 0;
  Level1;
end;

begin
  Outer(2);
  WriteLn('count ', Count(5));
end.
