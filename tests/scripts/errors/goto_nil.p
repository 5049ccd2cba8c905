var p: Pointer;
begin
  p := nil;
  WriteLn('go');
  goto p;
  WriteLn('no');
end.
