program element_arguments_strings;
{ A character of a string passed by reference to a routine that replaces,
  lengthens, shortens, cuts or appends to the string it came from: the
  string's block stays where it is for the call, so the routine's write
  lands in it when the string kept it (shortened, cut, or written
  elsewhere), and in the block the string left otherwise
  (replaced, lengthened, appended to, or freed with the record or array
  holding it), never in freed memory.  A call left by an exception, and
  the characters of strings in arrays and of Unicode strings, too. }
uses strings;
type
  TRec = record
    name: string;
    n: Integer;
  end;

var
  s, log: string;
  r, r2: TRec;
  sa, sb: array[1..3] of string;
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

procedure Wipe(var c: Char);
begin
  r := r2;
  c := 'W';
end;

procedure WipeArray(var c: Char);
begin
  sa := sb;
  c := 'W';
end;

procedure TRec.Reset(var c: Char);
var blank: TRec;
begin
  Self := blank;
  c := 'Z';
end;

procedure AddOne(var c: Char);
begin
  s := s + 'x';
  c := 'A';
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
  r.name := 'rec' + IntToStr(11);
  r2.name := 'two' + IntToStr(12);
  Wipe(r.name[1]);
  WriteLn(r.name);
  sa[2] := 'sa' + IntToStr(13);
  sb[2] := 'sb' + IntToStr(14);
  WipeArray(sa[2][1]);
  WriteLn(sa[2]);
  r.name := 'rec' + IntToStr(15);
  r.Reset(r.name[1]);
  WriteLn('[', r.name, ']');
  SetLength(s, 100);
  SetLength(s, 3);
  s[1] := 'a'; s[2] := 'b'; s[3] := 'c';
  AddOne(s[1]);
  WriteLn(s);
  s := 'hello' + IntToStr(8);
  try
    Fail(s[1]);
  except
    WriteLn('raised, ', s);
  end;
end.
