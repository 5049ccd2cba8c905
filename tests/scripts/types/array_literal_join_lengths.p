{ A bracket literal joined to a static array (a literal of another length,
  or a static array variable) is not made an array of that length: the
  elements of all sides are joined into a dynamic array. }
type
  TR = record
    x: Integer;
  end;
  TRA = array of TR;
var
  a, b, c: TR;
  ra, r: TRA;
  sa: array[0..0] of TR;
  i: Integer;
  ia: array of Integer;

procedure Show(q: TRA);
var
  k: Integer;
begin
  for k := 0 to High(q) do
    Write(q[k].x, ' ');
  WriteLn('(', Length(q), ')');
end;

begin
  a.x := 1;
  b.x := 2;
  c.x := 3;
  SetLength(ra, 2);
  ra[0].x := 10;
  ra[1].x := 11;
  sa[0].x := 7;
  WriteLn(Length([a] + ([b, c] + ra)));
  r := [a] + ([b, c] + ra);
  Show(r);
  Show([a, b] + ([c] + ra));
  Show([a] + ([b, c] + ([a] + ra)));
  Show(sa + ([b, c] + ra));
  Show([a] + [b, c]);
  Show(sa + [b, c]);
  i := 4;
  SetLength(ia, 2);
  ia[0] := 5;
  ia[1] := 6;
  ia := [i] + ([i + 1, i + 2] + ia);
  for i := 0 to High(ia) do
    Write(ia[i], ' ');
  WriteLn('(', Length(ia), ')');
end.
