program char_arguments;
{ Characters of a string passed by reference keep every write, also when
  the routine changes other strings and writes the same string's other
  characters. }
var
  s, log: string;
  names: array of string;
  i: Integer;

procedure Swap(var a, b: Char);
var t: Char;
begin
  log := log + a + b;
  t := a; a := b; b := t;
end;

procedure Mark(var c: Char);
begin
  log := 'x';
  s[3] := 'z';
  c := 'Q';
end;

begin
  s := 'abc' + 'def';
  Swap(s[1], s[6]);
  WriteLn(s, ' ', log);
  s := 'hel' + 'lo';
  Mark(s[1]);
  WriteLn(s);
  SetLength(names, 1);
  names[0] := 'rev' + 'erse';
  for i := 1 to Length(names[0]) div 2 do
    Swap(names[0][i], names[0][Length(names[0]) + 1 - i]);
  WriteLn(names[0]);
end.
