{ Spell checking through GNU Aspell and its English dictionary. }
uses aspell;
var
  W, Never: TWordSpeller; s: TSuggestionArray;

procedure Show(const Word: String);
begin
  s := W.SpellCheck(Word);
  Write(Word, ': ', Length(s) > 0);
  if Length(s) > 0 then Write(' first ', s[0]);
  WriteLn;
end;

begin
  W.Init;
  WriteLn('language ', W.getLanguage, ' encoding ', W.getEncoding, ' mode "', W.getMode, '"');
  Show('hello'); Show('helo'); Show('colour'); Show('');
  W.setLanguage('en_US'); Show('colour'); Show('color');
  W.setLanguage('xx'); WriteLn('after setLanguage(xx): ', W.getLanguage); Show('helo'); Show('hello');
  { in UCS-2 a suggestion keeps all its two-byte units }
  W.setLanguage('en_US');
  W.setEncoding('ucs-2');
  s := W.SpellCheck('h'#0'e'#0'l'#0'o'#0);
  if Length(s) > 0 then
    WriteLn('ucs-2: ', Length(s[0]), ' bytes, ', StringReplace(s[0], #0, '', [rfReplaceAll]));
  W.Free;
  try W.SpellCheck('x') except WriteLn('after Free: ', Exception.ClassName) end;
  try W.Free except WriteLn('second Free: ', Exception.ClassName) end;
  try Never.SpellCheck('x') except WriteLn('never Init: ', Exception.ClassName) end;
end.
