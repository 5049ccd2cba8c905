operator +(a: Int64): Int64;
begin
  Result := a;
end;
begin
end.
