var
  w: packed record code: Word; guard: Word; end;
  l: packed record code: Longint; guard: Longint; end;
  v: Longint;
begin
  w.guard := 4660; l.guard := 305419896;
  Val('12x', v, w.code); WriteLn(w.code, ' ', w.guard);
  Val('123456', v, l.code); WriteLn(v, ' ', l.code, ' ', l.guard);
  Val('1234567x', v, l.code); WriteLn(l.code, ' ', l.guard);
end.
