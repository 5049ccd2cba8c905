{ Conversions, counts and the run-time's text routines. }
uses strings;
var i: Integer; texts: array of String; c: Currency; lw: LongWord; q: Int64; s, t: String;

function Shown(const s: String): String;
begin
  Result := '[' + s + ']';
end;

begin
  texts := ['.5', '-.5', '5.', 'abc', '', '1e3', ' 1'];
  Write('StrToDouble');
  for i := 0 to High(texts) do Write(' ', Shown(texts[i]), '=', StrToDouble(texts[i]));
  WriteLn;
  WriteLn('DoubleToStr ', Shown(DoubleToStr(2.5, 2)), Shown(DoubleToStr(2.5, 255)), Shown(DoubleToStr(0.1, 255)),
          Shown(DoubleToStr(-1.005, 1)), Shown(DoubleToStr(123456789, 0)), Shown(DoubleToStr(1.0E-5, 255)),
          Shown(DoubleToStr(1.0E-50, 255)), Shown(DoubleToStr(-1.23456E-38, 255)), Shown(DoubleToStr(1.0E-300, 255)));
  texts := ['\x41\n', '\q', 'abc\', '\xZZ', '\t\a\?', '\x4'];
  Write('EscapedToString');
  for i := 0 to High(texts) do Write(' ', Shown(texts[i]), '=', StrToHex(EscapedToString(texts[i])));
  WriteLn;
  WriteLn('StrL ', Shown(StrL(-42)), ' StrLF ', Shown(StrLF(42, 5)), Shown(StrLF(123456, 3)));
  WriteLn('StrR ', Shown(StrR(1.5)), Shown(StrR(-1.5)), Shown(StrR(0)));
  WriteLn('StrRF ', Shown(StrRF(1.5, 25)), ' StrRFD ', Shown(StrRFD(3.14159, 8, 2)), Shown(StrRFD(-2.5, 1, 0)));
  WriteLn('UniqueCharCount ', UniqueCharCount('Hello!'), ' SymbolCharCount ', SymbolCharCount('a b!'),
          ' UppercaseCharCount ', UppercaseCharCount('aBC'), ' NumberCharCount ', NumberCharCount('a1b22'));
  WriteLn('CompareStr(B, a) < 0 ', CompareStr('B', 'a') < 0, ' CompareText(abc, ABD) < 0 ', CompareText('abc', 'ABD') < 0,
          ' SameText ', SameText('Abc', 'aBC'));
  WriteLn('AnsiCompareStr(a, B) > 0 ', AnsiCompareStr('a', 'B') > 0, ' AnsiCompareText ', AnsiCompareText('a', 'A'),
          ' AnsiUpperCase ', StrToHex(AnsiUpperCase('ab' + #228)), ' AnsiLowerCase ', AnsiLowerCase('AB'),
          ' AnsiSameText ', AnsiSameText('ab', 'AB'), ' AnsiSameStr ', AnsiSameStr('ab', 'AB'));
  WriteLn('Trim ', StrToHex(Trim(#9 + 'x ')), ' TrimLeft ', Shown(TrimLeft(#9 + ' x')), ' TrimRight ', Shown(TrimRight('x ' + #10)));
  WriteLn('QuotedStr ', QuotedStr('it''s'), ' AnsiQuotedStr ', AnsiQuotedStr('a"b', '"'), ' AnsiDequotedStr ',
          AnsiDequotedStr('"a""b"', '"'), ' ', AnsiDequotedStr('abc', '"'), ' ', AnsiDequotedStr('"open', '"'));
  WriteLn('AdjustLineBreaks ', StrToHex(AdjustLineBreaks('a'#13'b'#10'c'#13#10'd', tlbsCRLF)), ' ',
          StrToHex(AdjustLineBreaks('a'#13'b'#10'c'#13#10'd', tlbsLF)), ' ',
          StrToHex(AdjustLineBreaks('a'#13'b'#10'c'#13#10'd', tlbsCR)), ' Ord(tlbsCR) ', Ord(tlbsCR));
  WriteLn('FormatFloat ', Shown(FormatFloat('0.00', 2.5)), Shown(FormatFloat('#,##0', 1234567)),
          Shown(FormatFloat('.#########', 0.5)), Shown(FormatFloat('0.00;(0.00)', -1.5)), Shown(FormatFloat('0.0', -0.04)),
          Shown(FormatFloat('#.##;;"zero"', 0)), Shown(FormatFloat('0.00E+00', 12345)), Shown(FormatFloat('', 0.5)),
          Shown(FormatFloat('"$"#,##0.00', 1234.5)));
  c := 1.5; WriteLn('FormatCurr ', Shown(FormatCurr('0.00', c)));
  WriteLn('LastDelimiter ', LastDelimiter('/.', 'a/b.c'), ' ', LastDelimiter('/', 'abc'), ' IsDelimiter ',
          IsDelimiter('/', 'a/b', 2), ' ', IsDelimiter('/', 'a/b', 9));
  WriteLn('WrapText ', StrToHex(WrapText('aaa bbb ccc', #10, [' '], 8)), ' ', WrapText('abcdefghij', #10, [' '], 4));
  WriteLn('WildCompare ', WildCompare('a*', 'abc'), ' Fatfinger ', Fatfinger('A', 'S'), ' SoundEx ', SoundEx('Robert'),
          ' Metaphone ', Metaphone('Thompson'), ' Levenshtein ', Levenshtein('kitten', 'sitting'));
  WriteLn('FuzzyMatch ', FuzzyMatch('abc', 'abc'), ' ', (FuzzyMatch('abc', 'xabcx') - 0.97 < 1.0E-6) and (0.97 - FuzzyMatch('abc', 'xabcx') < 1.0E-6), ' ',
          FuzzyMatch('a', 'abc'), ' ', FuzzyMatch('', ''), ' ', FuzzyMatch('abc', StringOfChar('x', 300)));
  lw := $12345678; WriteLn('HexDump ', HexDump(lw, 4));
  q := $0102030405060708; WriteLn('HexDump ', HexDump(q, 8));
  s := 'abc'; t := s; StrUpper(s); WriteLn('StrUpper ', s, ' ', t);
end.
