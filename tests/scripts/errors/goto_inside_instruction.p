{ A goto to a code position inside an instruction (a label moved by a few
  bytes) stops with "Invalid jump": it ran whatever bytes lay there, and
  crashed, hung or ended silently. }
var p, q: Pointer; n: Integer;
begin
  n := 0;
p:
  Inc(n);
  if n = 1 then
  begin
    q := p;
    Inc(q, 2);
    try
      goto q;
    except
      WriteLn('caught ', Exception.Message);
    end;
  end;
  WriteLn('end n=', n);
end.
