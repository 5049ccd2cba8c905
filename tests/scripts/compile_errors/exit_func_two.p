function F: Int32;
begin
  Exit(1, 2);
end;

begin
  WriteLn(F);
end.
