var
  w: WideChar; f: TReplaceFlags;
begin
  WriteLn(UpperCase('Hello é'), '|', LowerCase('ABC'), '|', UpCase('a'), '|', LoCase('Z'));
  w := WideChar(228); WriteLn(intlOrd(UpCase(w)));
  WriteLn(Pos('lo', 'hello'), ' ', Pos('', 'x'), ' ', Pos('z', 'hello'), ' ', LastPos('l', 'hello'));
  WriteLn(Pos('h', 'hello'), ' ', Pos('l', 'hello'), ' ', Pos('o', 'hello'), ' ', Pos('a', ''), ' ', Pos(#0, 'a'#0));
  WriteLn(CharCount('Hello', 'l'), ' ', CharCount('Hello', 'h'), ' ', CharCount('Hello', 'h', True));
  f := [rfReplaceAll, rfIgnoreCase]; WriteLn(StringReplace('aXbXc', 'x', '-', f));
  f := []; WriteLn(StringReplace('aXbXc', 'X', '-', f));
  WriteLn('[', Left('abc', 2), '][', Left('abc', 0), '][', Left('abc', 5), ']');
  WriteLn('[', Mid('abcdef', 2, 3), '][', Mid('abc', 0, 2), '][', Right('abc', 2), '][', Right('abc', 5), ']');
  WriteLn('[', Space(3), '][', Space(-1), '][', LengthAsStr('abcd'), ']');
end.
