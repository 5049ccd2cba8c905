program element_arguments_strings;
{ A character of a string passed by reference: a callee that replaces the
  string no longer writes into its freed block (the write is lost, the
  string held for the call); one that writes the string's other
  characters, or nothing else, keeps its writes as ever. }
uses strings;
var s: string;
procedure Replace(var c: Char);
begin
  s := 'another' + IntToStr(Length(s));
  c := 'Z';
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
var i: Integer;
begin
  s := 'hello' + IntToStr(Length(s));
  Replace(s[1]);
  WriteLn(s);
  s := 'hello' + IntToStr(Length(s));
  Neighbour(s[1]);
  WriteLn(s);
  s := 'word' + IntToStr(Length(s));
  for i := 1 to Length(s) do Upper(s[i]);
  WriteLn(s);
end.
