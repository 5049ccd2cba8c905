program string_result_reuse;
{ Results written over a variable's old string: the string taken apart into
  itself, values of one length written again and again, and copies taken
  before, which keep their text. }
uses strings;

var
  s, t, line: string;
  c: Char;
  i: Integer;
begin
  { s := Copy(s, ...): the part lies in the string it replaces. }
  s := 'abcdefghijkl';
  s := Copy(s, 3, 6);
  WriteLn(s);
  s := Copy(s, 1, 2);
  WriteLn(s, ' ', Length(s));
  s := 'abcdefghijkl';
  t := s;
  s := Copy(s, 5, 4);
  WriteLn(s, ' ', t);
  { One variable given texts of one length in a loop; a copy kept per step. }
  line := '';
  for i := 1 to 5 do
  begin
    t := line;
    line := Format('%d=%4d;', [i, i * 37]);
    WriteLn(line, ' <', t, '>');
  end;
  for i := 7 to 12 do
  begin
    t := s;
    s := IntToStr(i * 11);
    Write(s, '/', t, ' ');
  end;
  WriteLn;
  { A char written over a one-char string, and over a shared one. }
  c := 'q';
  s := c;
  t := s;
  c := 'r';
  s := c;
  WriteLn(s, t);
  s := s + s;
  c := 's';
  s := c;
  WriteLn(s, ' ', Length(s));
end.
