program string_copy_on_write;
{ A character of a string handed over for writing (to a var parameter,
  an untyped var parameter, or as an address) is the string's own: a
  shared copy, and the literal it came from, keep their characters. }

procedure SetFirst(var c: Char);
begin
  c := 'J';
end;

procedure SetFirstWide(var c: WideChar);
begin
  c := 'Z';
end;

function Greeting: string;
var
  t: string;
begin
  t := 'hello';
  FillChar(t[1], 1, 'J');
  Result := t;
end;

var
  s, t: string;
  w, w2: WideString;
  p: ^Char;
begin
  WriteLn(Greeting, ' ', Greeting);
  s := 'hello';
  WriteLn(s);

  t := s;
  Move(PChar('JEL')^, t[1], 3);
  WriteLn(s, ' ', t);
  t := s;
  FillChar(t[1], 2, 'x');
  WriteLn(s, ' ', t);
  t := s;
  SetFirst(t[1]);
  WriteLn(s, ' ', t);
  t := s;
  p := @t[2];
  p^ := 'E';
  WriteLn(s, ' ', t);

  w := 'wide';
  w2 := w;
  SetFirstWide(w2[1]);
  WriteLn(w, ' ', w2);
end.
