var p: Pointer; n: Int32;
begin
  n := 0;
  repeat
    n := n + 1;
    if n = 2 then
      try
        WriteLn('try');
        goto p;
      finally
        WriteLn('finally');
      end;
  p:
    WriteLn('pass ', n);
  until n = 2;
end.
