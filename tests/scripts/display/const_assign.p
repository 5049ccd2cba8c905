uses crt;
begin
  Yellow := 1;
end.
