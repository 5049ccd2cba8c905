{ Joining dynamic arrays whose target also stands on the right: the right
  operand is read as it was before the target changed, and an element of
  the target appended to it is read before the target grows. }
type
  TR = record
    items: array of Integer;
  end;
var
  a, b: array of Integer;
  s: array of string;
  m: array of array of Integer;
  r: TR;
  i: Integer;
begin
  a := [1, 2, 3];
  a := [0] + a;
  WriteLn(a);
  a := [1, 2, 3];
  b := [7, 8];
  a := b + a;
  WriteLn(a, ' ', b);
  a := [1, 2];
  a := a + b + a;
  WriteLn(a);
  s := ['m', 'n'];
  s := s + s + s;
  WriteLn(s);
  a := [7, 8];
  a := a + a[0];
  WriteLn(a);
  SetLength(s, 1);
  s[0] := 'abc' + IntToStr(1);
  s := s + s[0];
  WriteLn(s);
  r.items := [1];
  r.items := [2] + r.items;
  WriteLn(r.items);
  SetLength(m, 1);
  m[0] := [1, 2];
  m[0] := [0] + m[0];
  WriteLn(m[0]);
  { a literal with a range of variables, then another literal }
  i := 2;
  a := [i..i] + [8];
  WriteLn(a);
end.
