var a: array of Int64;
procedure Grow(n: Int64);
begin
  SetLength(a, n);
end;
begin
  try
    Grow(4611686018427387903);
  except
    WriteLn(Exception.Message, ' at line ', Exception.Line, ' of ', Exception.FileName);
  end;
  SetLength(a, 3);
  WriteLn(Length(a));
  SetLength(a, 4611686018427387903);
  WriteLn('not here');
end.
