{$H+}
procedure P;
var
  x: Integer;
begin
end;
begin
  P;
  WriteLn('done');
end.
