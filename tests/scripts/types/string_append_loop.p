program string_append_loop;
{ Appending to a string variable: s := s + ... grows s in place, and every
  other holder of the old value keeps it. }
var
  s, t, u: string;
  w, w2: UnicodeString;
  ws: WideString;
  i, n: Integer;
  c: Char;

function Bump: string;
begin
  s := s + '!';
  Result := 'b';
end;

function Build(n: Integer): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to n do Result := Result + IntToStr(i) + ';';
end;

function Twice(const x: string): string;
begin
  Result := x;
  Result := Result + Result;
end;

procedure AddTo(var x: string; const y: string);
begin
  x := x + y + '.';
end;

begin
  { A copy taken before the append is not changed. }
  s := 'ab';
  t := s;
  s := s + 'x';
  WriteLn(s, ' ', t);
  t := s;
  s := s + 'y' + 'z';
  WriteLn(s, ' ', t);
  { The string appended to itself. }
  s := 'ab';
  s := s + s;
  WriteLn(s);
  s := 'ab';
  s := s + '-' + s;
  WriteLn(s);
  s := 'ab';
  s := s + s + s;
  WriteLn(s);
  { A sum that starts from another string. }
  s := 'ab';
  u := 'cd';
  s := u + s;
  WriteLn(s);
  s := 'q' + s + 'r';
  WriteLn(s);
  { Chars, numbers and function results. }
  s := '';
  c := 'c';
  s := s + c + IntToStr(42) + 'd';
  WriteLn(s);
  { A function that changes s while the sum is built reads the old value
    only as the original order does. }
  s := 'a';
  s := s + Bump;
  WriteLn(s);
  s := 'a';
  s := s + 'x' + Bump;
  WriteLn(s);
  { A by-reference parameter. }
  s := 'p';
  t := s;
  AddTo(s, 'q');
  AddTo(s, s);
  WriteLn(s, ' ', t);
  { A function's result. }
  s := 'ab';
  WriteLn(Build(5), ' ', Twice(s), ' ', s);
  { Loops of appends. }
  s := '';
  for i := 1 to 100000 do s := s + 'x';
  WriteLn(Length(s));
  s := '';
  for i := 1 to 100000 do s := s + IntToStr(i mod 10) + ',';
  WriteLn(Length(s), ' ', Copy(s, 1, 10), ' ', Copy(s, Length(s) - 5, 6));
  t := '';
  s := '';
  for i := 1 to 1000 do begin
    s := s + 'ab';
    if i = 500 then t := s;
  end;
  WriteLn(Length(s), ' ', Length(t));
  n := 0;
  for i := 1 to Length(s) do if s[i] = 'a' then n := n + 1;
  WriteLn(n);
  { The UTF-16 kinds. }
  w := 'é';
  w2 := w;
  for i := 1 to 5 do w := w + 'ü' + w2;
  WriteLn(w, ' ', Length(w), ' ', w2);
  ws := 'x';
  for i := 1 to 3 do ws := ws + 'y' + 'z';
  WriteLn(ws);
end.
