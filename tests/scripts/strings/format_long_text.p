// Format writes a text argument whole, however long: in the common
// directives and in those with a precision or a width.
uses strings;
var s, w: string;
begin
  s := StringOfChar('a', 300) + 'end';
  w := Format('<%s>', [s]);
  WriteLn(Length(w), ' ', Copy(w, 300, 10));
  WriteLn(Length(Format('%-400s|', [s])), ' ', Length(Format('%.280s', [s])));
  WriteLn(Length(Format('%s %d %s', [s, 7, s])));
  w := '';
  while Length(w) < 400 do w := w + 'é';
  w := Format('%s', [w]);
  WriteLn(Length(w), ' ', Copy(w, Length(w) - 1, 2) = 'é');
end.
