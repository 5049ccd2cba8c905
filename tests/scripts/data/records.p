type
  TPoint = record
    x, y: Int32;
  end;
  TLine = record
    a, b: TPoint;
    name: AnsiString;
  end;
  PLine = ^TLine;

operator +(a, b: TPoint): TPoint;
begin
  Result.x := a.x + b.x;
  Result.y := a.y + b.y;
end;

var
  p, q, r: TPoint;
  l: TLine;
  pl: PLine;
  ip: ^Int32;
  n, m: Int32;
begin
  p.x := 1; p.y := 2; q := p; q.x := 10; WriteLn(p.x, ' ', q.x);
  WriteLn(p);
  l.a := p; l.b := q; l.name := 'diag'; WriteLn(l);
  with l do WriteLn(name, ' ', b.x);
  New(pl); pl^.name := 'heap'; pl^.a.y := 7; WriteLn(pl^.name, ' ', pl^.a.y, ' ', pl^.b.x); Dispose(pl);
  New(ip); WriteLn(ip^); ip^ := 5; WriteLn(ip^); Dispose(ip);
  n := 3; m := 4; Swap(n, m); WriteLn(n, ' ', m); Swap(p, q); WriteLn(p.x, ' ', q.x);
  Default(p); WriteLn(p); WriteLn(SizeOf(TPoint), ' ', SizeOf(l));
  p.x := 1; p.y := 2; q.x := 10; q.y := 20;
  r := p + q; WriteLn(r);
end.
