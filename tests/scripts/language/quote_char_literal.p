{ The literal '''' is the quote character: a Char, as any one-character
  literal, where a Char is expected. }
var
  c: Char;
  s: string;

procedure Show(ch: Char);
begin
  WriteLn(ch, ' ', Ord(ch));
end;

begin
  c := '''';
  Show(c);
  Show('''');
  s := 'it''s';
  WriteLn(s, ' ', Length(s));
  s := '''' + 'x' + '''';
  WriteLn(s);
  if s[1] = '''' then
    WriteLn('quoted');
end.
