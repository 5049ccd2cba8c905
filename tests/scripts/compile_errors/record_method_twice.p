program record_method_twice;
{ A method of a record declared twice (pasted twice, or an old body left
  behind a new parameter list) is a duplicate declaration at the second
  one, as a plain routine's is; the call no longer runs neither body. }
type
  TR = record
    a: Integer;
  end;

procedure TR.Go;
begin
  WriteLn('first');
end;

procedure TR.Go(x: Integer);
begin
  WriteLn('second ', x);
end;

var
  r: TR;
begin
  r.Go;
end.
