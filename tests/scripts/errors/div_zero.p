var
  a, b: Int32;
begin
  a := 7;
  b := 0;
  WriteLn('before');
  WriteLn(a div b);
  WriteLn('no');
end.
