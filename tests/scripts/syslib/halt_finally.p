begin
  try
    WriteLn('t');
    Halt;
  finally
    WriteLn('f');
  end;
end.
