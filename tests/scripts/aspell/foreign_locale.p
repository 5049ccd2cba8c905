{ Under a locale whose language has no dictionary, the speller still comes
  up (in English) and can be set to a language that has one. }
uses aspell;
var
  W: TWordSpeller;
begin
  W.Init;
  WriteLn('language ', W.getLanguage);
  WriteLn('helo misspelt: ', Length(W.SpellCheck('helo')) > 0);
  W.setLanguage('en');
  WriteLn('hello misspelt: ', Length(W.SpellCheck('hello')) > 0, ', helo misspelt: ', Length(W.SpellCheck('helo')) > 0);
  W.Free;
end.
