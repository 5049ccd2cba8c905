{ Under a locale whose language has no dictionary, the speller still comes
  up (in English) and can be set to a language that has one. }
uses aspell;
var
  W: TWordSpeller;
  s: TSuggestionArray;
begin
  W.Init;
  WriteLn('language ', W.getLanguage);
  WriteLn('helo misspelt: ', Length(W.SpellCheck('helo')) > 0);
  { the fallback keeps the encoding: UTF-8 and UCS-2 words are read as such }
  s := W.SpellCheck('naïve');
  WriteLn('naïve misspelt: ', Length(s) > 0);
  s := W.SpellCheck('naïv');
  if Length(s) > 0 then WriteLn('naïv first suggestion: ', s[0]);
  W.setEncoding('ucs-2');
  s := W.SpellCheck('h'#0'e'#0'l'#0'o'#0);
  WriteLn('ucs-2 helo misspelt: ', Length(s) > 0);
  W.setEncoding('utf-8');
  W.setLanguage('en');
  WriteLn('hello misspelt: ', Length(W.SpellCheck('hello')) > 0, ', helo misspelt: ', Length(W.SpellCheck('helo')) > 0);
  W.Free;
end.
