var p: Pointer;
begin
  p := Pointer(99999999);
  WriteLn('go');
  goto p;
end.
