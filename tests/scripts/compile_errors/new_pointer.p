var p: Pointer;
begin
  p := nil;
  New(p);
end.
