program record_method_forward;
{ A method of a record declared forward is resolved by its body further
  down, as a plain routine is; calls before the body run it. }
type
  TR = record
    a: Integer;
  end;

procedure TR.Show; forward;

procedure TR.Bump;
begin
  a := a + 1;
  Show;
end;

procedure TR.Show;
begin
  WriteLn('a = ', a);
end;

var
  r: TR;
begin
  r.a := 41;
  r.Bump;
end.
