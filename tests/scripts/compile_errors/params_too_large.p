{ A call moves at most 65535 bytes of parameters by value into the new
  frame: a larger record passed by value (or as const, a copy) is refused
  at the call, with its size; by var or constref it is passed as a
  reference (language/params_by_reference_large). }
type
  TBig = record a: array[0..65535] of Byte; end;

procedure Show(const x: TBig);
begin
  WriteLn(x.a[1]);
end;

var
  r: TBig;
begin
  r.a[1] := 3;
  Show(r);
end.
