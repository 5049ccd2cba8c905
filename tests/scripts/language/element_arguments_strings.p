program element_arguments_strings;
{ A character of a string passed by reference to a routine that replaces,
  lengthens, shortens, cuts or appends to the string it came from: the
  string's block stays where it is for the call, so the routine's write
  lands in it when the string kept it (shortened, cut, appended within
  its room, or written elsewhere), and in the block the string left
  otherwise, never in freed memory.  A call left by an exception, and
  the characters of strings in arrays and of Unicode strings, too. }
uses strings;
var
  s, log: string;
  names: array of string;
  w: UnicodeString;
  i: Integer;

procedure Swap(var a, b: Char);
var t: Char;
begin
  log := log + a + b + ';';
  t := a; a := b; b := t;
end;

procedure Grow(var c: Char);
begin
  SetLength(s, 5000);
  c := 'G';
end;

procedure Shrink(var c: Char);
begin
  SetLength(s, 2);
  c := 'S';
end;

procedure AddOn(var c: Char);
var i: Integer;
begin
  for i := 1 to 200 do s := s + 'x';
  c := 'A';
end;

procedure Cut(var c: Char);
begin
  Delete(s, 1, 3);
  c := 'D';
end;

procedure ReplaceName(var c: Char);
begin
  names[1] := 'other';
  c := 'N';
end;

procedure Wide(var c: WideChar);
begin
  w := 'replaced';
  c := 'W';
end;

procedure Neighbour(var c: Char);
begin
  s[3] := 'z';
  c := 'Q';
end;

procedure Upper(var c: Char);
var t: string;
begin
  t := c;
  t := UpperCase(t);
  c := t[1];
end;

procedure Fail(var c: Char);
begin
  s := 'gone';
  c := 'R';
  raise 'stop';
end;

begin
  s := 'abcdef' + IntToStr(7);
  Swap(s[1], s[6]);
  WriteLn(s, ' ', log);
  s := 'hello' + IntToStr(1);
  Grow(s[1]);
  WriteLn(Length(s), ' ', Copy(s, 1, 6) = 'Gello1', ' ', Copy(s, 1, 6) = 'hello1');
  s := 'hello' + IntToStr(2);
  Shrink(s[1]);
  WriteLn(s);
  s := 'hello' + IntToStr(3);
  AddOn(s[1]);
  WriteLn(Length(s), ' ', Copy(s, 1, 6));
  s := 'hello' + IntToStr(4);
  Cut(s[1]);
  WriteLn(s);
  SetLength(names, 2);
  names[1] := 'name' + IntToStr(5);
  ReplaceName(names[1][2]);
  WriteLn(names[1]);
  w := 'wide' + IntToStr(6);
  Wide(w[1]);
  WriteLn(w);
  s := 'hello' + IntToStr(9);
  Neighbour(s[1]);
  WriteLn(s);
  s := 'word' + IntToStr(10);
  for i := 1 to Length(s) do Upper(s[i]);
  WriteLn(s);
  s := 'hello' + IntToStr(8);
  try
    Fail(s[1]);
  except
    WriteLn('raised, ', s);
  end;
end.
