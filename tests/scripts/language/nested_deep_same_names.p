program nested_deep_same_names;
{ Routines nested four levels deep, where enclosing routines have
  variables of one name (each function's Result, a local n, a parameter
  k): every level reaches each of them, reads and writes the right one,
  also through recursion at the innermost level. }

function A(k: Integer): Integer;
var
  n, total: Integer;

  function B(k: Integer): Integer;
  var
    n: Integer;

    procedure C(k: Integer);
    var
      n: Integer;

      procedure D(depth: Integer);
      begin
        { n and k are C's own; A's and B's are hidden behind them }
        n := n + 1;
        k := k + depth;
        total := total + 1;     { A's local, three levels out }
        if depth > 0 then
          D(depth - 1);
      end;

    begin
      n := 0;
      D(3);
      WriteLn('C: n=', n, ' k=', k);
      Result := Result + n;   { B's Result, which hides A's }
      total := total + k;     { A's local }
    end;

  begin
    n := 100;
    Result := 2;
    C(k * 10);
    WriteLn('B: n=', n, ' Result=', Result);
  end;

begin
  n := 1000;
  total := 0;
  Result := 5 + B(k);
  WriteLn('A: n=', n, ' k=', k, ' total=', total);
end;

function F: Integer;
  function G: Integer;
    procedure H;
      procedure I;
      begin
        Result := Result + 10;   { G's Result, which hides F's }
      end;
    begin
      I;
    end;
  begin
    Result := 2;
    H;
  end;
begin
  Result := 0;
  Result := Result + G;
end;

var
  r: Integer;
begin
  r := A(7);
  WriteLn('A(7) = ', r);
  r := F;
  WriteLn('F = ', r);
end.
