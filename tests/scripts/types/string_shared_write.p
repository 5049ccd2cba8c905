program string_shared_write;
{ Characters written into strings that share their text with another
  variable, a literal or a parameter: only the written string changes.  Then
  strings with #0 inside, an empty one, a big one, and joins of a string
  with itself. }
uses strings;

var
  s, t, u, big: string;
  w, w2: UnicodeString;
  i, n: Integer;

procedure Mark(var x: string; c: Char);
begin
  x[1] := c;
end;

procedure ShowCodes(const x: string);
var
  k: Integer;
begin
  for k := 1 to Length(x) do
    Write(Ord(x[k]), ' ');
  WriteLn('(', Length(x), ')');
end;

begin
  { Shared between two variables, then one written. }
  s := 'abc' + 'def';
  t := s;
  s[2] := 'X';
  WriteLn(s, ' ', t);
  t[6] := 'Y';
  WriteLn(s, ' ', t);
  { A literal's text, then written. }
  u := 'literal';
  u[1] := 'L';
  WriteLn(u, ' ', 'literal');
  { Written through a var parameter while another variable shares it. }
  t := u;
  Mark(t, 'M');
  WriteLn(t, ' ', u);
  { The same in UTF-16. }
  w := 'wide';
  w2 := w;
  w[1] := 'W';
  WriteLn(w, ' ', w2);
  { #0 inside: written, copied, compared, joined. }
  s := 'a' + #0 + 'b';
  t := s;
  t[3] := #0;
  ShowCodes(s);
  ShowCodes(t);
  WriteLn(s = t, ' ', s > t, ' ', Copy(s, 2, 5) = #0'b');
  ShowCodes(s + t);
  { Empty strings and Copy past the end. }
  s := '';
  t := s + s;
  WriteLn(Length(t), ' [', Copy('abc', 3, 10), '] [', Copy('abc', 4, 1), '] [', Copy('', 1, 1), ']');
  { A long string shared, then written at both ends. }
  big := '';
  for i := 1 to 20000 do
    big := big + Chr(65 + i mod 26);
  s := big;
  s[1] := '<';
  s[Length(s)] := '>';
  WriteLn(Copy(s, 1, 3), Copy(s, Length(s) - 2, 3), ' ', Copy(big, 1, 3), Copy(big, Length(big) - 2, 3),
    ' ', Length(s), ' ', Length(big));
  { A string joined with itself, shared and not. }
  s := 'ab';
  for i := 1 to 4 do
    s := s + s;
  t := s;
  s := s + s;
  WriteLn(Length(s), ' ', Length(t), ' ', Copy(s, 31, 4));
  n := 0;
  for i := 1 to Length(big) do
    if big[i] = 'Z' then
      n := n + 1;
  WriteLn(n);
end.
