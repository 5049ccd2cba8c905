procedure Inner;
begin
  WriteLn('inner');
    raise 'deep';
end;

procedure Outer;
begin
  Inner;
end;

begin
  Outer;
  WriteLn('no');
end.
