program string_char_append;
{ Chars and ShortStrings joined to a string, on either side: the string's
  own chars appended to it while it grows in place, shared values left
  alone, empty operands. }
var
  s, t: string;
  ss: ShortString;
  c: Char;
  i: Integer;
begin
  { s := s + s[i]: the char is read from the block that grows. }
  s := 'abcdefghij';
  for i := 1 to 300 do s := s + s[i * 7 mod Length(s) + 1];
  WriteLn(Length(s), ' ', Copy(s, 1, 12), ' ', Copy(s, 291, 20));
  s := 'xy';
  for i := 1 to 100 do s := s[Length(s)] + s + s[1];
  WriteLn(Length(s), ' ', Copy(s, 1, 6), ' ', Copy(s, Length(s) - 5, 6));
  { A copy taken before is not changed. }
  s := 'ab';
  t := s;
  s := s + 'c';
  c := 'd';
  s := s + c;
  WriteLn(s, ' ', t);
  t := s;
  s := c + s;
  WriteLn(s, ' ', t);
  { ShortStrings on either side, and empty operands. }
  ss := 'sh';
  s := 'str';
  s := s + ss;
  WriteLn(s);
  s := ss + s;
  WriteLn(s);
  ss := '';
  t := s;
  s := s + ss;
  WriteLn(s, ' ', t);
  s := '';
  s := s + c;
  WriteLn(s, ' ', Length(s));
  s := '';
  ss := 'only';
  s := ss + s;
  WriteLn(s, ' ', Length(s));
  { Non-ASCII chars stay whole. }
  s := 'é';
  s := s + 'ü' + s;
  WriteLn(s, ' ', Length(s));
end.
