{ An overloaded routine with an untyped var parameter takes any variable,
  strings and dynamic arrays included; the typed overload wins where it
  fits. }
procedure Mark(var X); overload;
begin
  WriteLn('untyped');
end;

procedure Mark(var X: Integer); overload;
begin
  WriteLn('integer ', X);
end;

procedure Swap8(var A, B); overload;
var
  t: array[0..7] of Byte;
begin
  Move(A, t, 8);
  Move(B, A, 8);
  Move(t, B, 8);
end;

procedure Swap8(var A, B: Integer); overload;
begin
  WriteLn('integers');
end;

var
  s, u: string;
  i: Integer;
  d: array of Integer;
  v: Variant;
begin
  i := 1;
  Mark(i);
  s := 'first';
  Mark(s);
  SetLength(d, 2);
  Mark(d);
  v := 5;
  Mark(v);
  u := 'second';
  Swap8(s, u);
  WriteLn(s, ' ', u);
end.
