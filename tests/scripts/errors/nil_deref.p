var
  p: ^Int32;
begin
  p := nil;
  WriteLn('before');
  WriteLn(p^);
  WriteLn('no');
end.
