// A library routine that the core routines call, overridden by the script:
// every call of the name runs the new body, the core routines' too (growing
// an array clears the new elements with FillMem), and the new body reaches
// the library's as inherited.
procedure FillMem(var p; s: SizeInt; b: UInt8 = 0); override;
begin
  WriteLn('FillMem ', s, ' ', b);
  inherited(p, s, b);
end;

var
  a: array of Integer;
  x: Integer;
begin
  FillMem(x, 4, 1);
  WriteLn(x);
  SetLength(a, 3);
  a[1] := 5;
  SetLength(a, 5);
  WriteLn(Length(a), ' ', a[0], ' ', a[1], ' ', a[4]);
end.
