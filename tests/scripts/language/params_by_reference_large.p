{ A record of 64 KiB and more passed by var or constref: a reference, so
  the 65535 bytes a call moves by value do not limit it. }
type
  TBig = record a: array[0..99999] of Byte; end;

procedure Show(constref x: TBig);
begin
  WriteLn(x.a[1], ' ', x.a[99999]);
end;

procedure Bump(var x: TBig);
begin
  x.a[99999] := x.a[99999] + 1;
end;

var
  r: TBig;
begin
  r.a[1] := 3;
  Bump(r);
  Bump(r);
  Show(r);
end.
