program record_overload_new_list;
{ A record's method declared again without a directive, with a parameter
  list none of its overloads has, is a duplicate declaration, as for a
  plain routine; it does not hide the overloads. }
type
  TR = record
    a: Integer;
  end;

procedure TR.Zap(k: Integer); overload;
begin
  WriteLn('Integer ', k);
end;

procedure TR.Zap(const s: string); overload;
begin
  WriteLn('string ', s);
end;

procedure TR.Zap(x: Double);
begin
  WriteLn('Double ', x);
end;

var
  r: TR;
begin
  r.Zap('s');
end.
