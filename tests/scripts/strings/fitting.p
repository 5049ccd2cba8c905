{ Fitting, cutting, words and searching.  Texts are printed in brackets,
  with #26 (the Squeeze marker) shown as "~". }
uses strings;
var
  a, b: TStringArray; i: Integer; n: Longint; seps: String; lw: LongWord; L: TLongWordArray;

function Shown(const s: String): String;
begin
  Result := '[' + SwapLetter(s, #26, '~') + ']';
end;

begin
  WriteLn('Squeeze ', Shown(Squeeze('L', 'Hello World', 5)), Shown(Squeeze('R', 'Hello World', 5)),
          Shown(Squeeze('L', 'Hi', 5)), Shown(Squeeze('L', 'Hello', 5)), Shown(Squeeze('l', 'Hello', 0)));
  WriteLn('Strip ', Shown(Strip('b', '*', '**ab**')), Shown(Strip('A', '*', '*a*b*')), Shown(Strip('L', 'x', 'xxx')),
          Shown(Strip('Q', 'x', 'xax')), Shown(Strip('R', 'x', 'axx')), Shown(Strip('l', 'x', 'xxa')));
  WriteLn('PadLeft ', Shown(PadLeft('abc', 2)), Shown(PadLeft('7', 3, '0')), ' PadRight ', Shown(PadRight('ab', 4, '*')));
  WriteLn('Center ', Shown(Center('ab', 7, '-')), Shown(Center('abc', 2, '-')));
  WriteLn('First ', Shown(First(5, 'abc')), Shown(First(2, 'abc')), Shown(First(0, 'abc')), ' Last ', Shown(Last(2, 'abc')));
  WriteLn('StringOfChar ', Shown(StringOfChar('x', 3)), Shown(StringOfChar('x', -1)));
  WriteLn('DropDoubleLetter ', Shown(DropDoubleLetter('aabbc')), Shown(DropDoubleLetter('hello')), Shown(DropDoubleLetter('')));
  WriteLn('SwapLetter ', Shown(SwapLetter('banana', 'a', 'o')), ' DoubleQuote ', Shown(DoubleQuote('a"b')));
  for i := 0 to 4 do Write('ExtractWord ', i, Shown(ExtractWord('alpha beta;gamma', i)), ' ');
  WriteLn;
  WriteLn('PosWord ', PosWord(2, 'ab  cd'), ' ', PosWord(2, 'ab '), ' ', PosWord(1, '  x'), ' ', PosWord(0, 'ab'));
  WriteLn('ExtractWords ', Shown(ExtractWords(2, 2, 'one two three four')), Shown(ExtractWords(2, 255, 'one two three  ')),
          Shown(ExtractWords(2, 0, 'a b')), Shown(ExtractWords(5, 1, 'a b')));
  a := Explode(',', 'a,b,,c'); Write('Explode a,b,,c ', Length(a), ':'); for i := 0 to High(a) do Write(Shown(a[i])); WriteLn;
  a := Explode(',', 'a,'); Write('Explode a, ', Length(a), ':'); for i := 0 to High(a) do Write(Shown(a[i])); WriteLn;
  a := Explode(',', ',a'); Write('Explode ,a ', Length(a), ':'); for i := 0 to High(a) do Write(Shown(a[i])); WriteLn;
  a := Explode(',', ''); WriteLn('Explode empty ', Length(a));
  a := ['a', 'b', 'c']; b := [];
  WriteLn('Implode ', Shown(Implode(a, '-')), Shown(Implode(b, '-')), Shown(Implode(a)));
  WriteLn('StrPos ', StrPos('lo', 'hello'), ' CharPos ', CharPos('l', 'hello'), ' LastCharPos ', LastCharPos('l', 'hello'),
          ' StrPos empty ', StrPos('', 'x'));
  a := ['a', 'b', 'b'];
  WriteLn('InStringArray ', InStringArray('b', a), ' ', InStringArray('z', a));
  WriteLn('FirstCapitalPos ', FirstCapitalPos('abCd'), ' FirstCapital ', FirstCapital('abCd'), ' none ',
          Ord(FirstCapital('abc')), ' ', FirstCapitalPos('abc'));
  seps := '-_' + #9 + #255 + ' /:[~|`{}^' + #0;
  Write('IsWordSeparator');
  for i := 1 to Length(seps) do Write(' ', Ord(seps[i]), '=', IsWordSeparator(seps[i]));
  WriteLn;
  a := ['a', 'c'];
  n := binFindOrAdd('b', a); Write('binFindOrAdd b ', n, ' ', Implode(a, ','));
  n := binFindOrAdd('b', a); Write(' again ', n);
  n := binFindOrAdd('c', a); Write(' c ', n);
  n := binFindOrAdd('z', a); Write(' z ', n, ' ', Implode(a, ','));
  b := []; n := binFindOrAdd('m', b); WriteLn(' into [] ', n, ' ', Implode(b, ','));
  lw := 2; L := [1, 4294967295];
  n := binFindOrAdd(lw, L); WriteLn('binFindOrAdd LongWord 2 ', n, ' ', L[0], ' ', L[1], ' ', L[2]);
  lw := 4294967295; n := binFindOrAdd(lw, L); WriteLn('binFindOrAdd LongWord 4294967295 ', n, ' ', Length(L));
  WriteLn('Fetch: ');
  seps := 'one two'; WriteLn('  ', Shown(Fetch(seps)), Shown(seps));
  seps := 'a::b'; WriteLn('  ', Shown(Fetch(seps, '::')), Shown(seps));
  seps := 'abcdef'; n := 2; WriteLn('  ', Shown(Fetch(seps, n)), Shown(seps));
  WriteLn('WordCount ', WordCount('one two  three'), ' ReverseStr ', Shown(ReverseStr('abc')),
          ' Propercase ', Shown(Propercase('hello world')));
end.
