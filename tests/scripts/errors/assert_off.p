{$ASSERTIONS OFF}
begin
  Assert(False, 'no');
  WriteLn('on');
end.
