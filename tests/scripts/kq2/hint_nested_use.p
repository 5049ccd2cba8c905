{$H+}
procedure Outer(s: string; t: Integer);
  procedure Inner;
  begin
    WriteLn(s);
  end;
begin
  Inner;
end;
function F(x: Integer): Integer;
var v, w: Integer;
  procedure Deep;
    procedure Deeper;
    begin
      v := x;
    end;
  begin
    Deeper;
  end;
begin
  Deep;
  Result := v;
end;
begin
  Outer('a', 1);
  WriteLn(F(3));
end.
