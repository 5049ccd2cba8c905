{ The routines handed to the utility library's text and phonetic code. }
uses strings;
begin
  WriteLn('Carverphone ', Carverphone('Thompson'), ' Metaphone2 ', Metaphone2('Knight'), ' SoundEx ', SoundEx('Tymczak'));
  WriteLn('Similarity ', Similarity('kitten', 'sitting'), ' Levenshtein ', Levenshtein('', 'x'));
  WriteLn('Clean [', Clean('a'#7'b'), '] ExtractWordAt [', ExtractWordAt('one two three', 6), ']');
  WriteLn('EncodeTabs [', StrToHex(EncodeTabs('a       b', 8)), '] DecodeTabs [', DecodeTabs('a'#9'b', 4), ']');
end.
