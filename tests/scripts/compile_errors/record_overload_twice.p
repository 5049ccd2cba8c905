program record_overload_twice;
{ A second body for one overload of a record's method (without override) is
  a duplicate declaration, as for a plain routine; it no longer hides the
  other overloads. }
type
  TR = record
    a: Integer;
  end;

procedure TR.Put(v: Double); overload;
begin
  WriteLn('Double ', v);
end;

procedure TR.Put(k: Integer); overload;
begin
  WriteLn('Integer ', k);
end;

procedure TR.Put(v: Double);
begin
  WriteLn('again ', v);
end;

var
  r: TR;
begin
  r.Put(r.a);
end.
