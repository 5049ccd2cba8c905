begin
  goto WriteLn;
end.
