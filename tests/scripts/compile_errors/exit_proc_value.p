procedure P;
begin
  Exit(5);
end;

begin
  P;
end.
