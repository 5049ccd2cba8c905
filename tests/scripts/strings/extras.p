{ The extras of the strings unit. }
uses strings;
var
  s, d: String; ok: Boolean; i: Integer; pats, texts: array of String; nums: array of Double; cur: array of Boolean;

function Shown(const s: String): String;
begin
  Result := '[' + s + ']';
end;

begin
  WriteLn('PackStrEx ', Shown(PackStrEx('a;b', ';', '%')), Shown(PackStrEx('50%', '', '%')), Shown(PackStrEx('a'#10, '', '%')));
  texts := ['50%25', 'ab%4', '%zz1', '%3b', '%', 'x%4a%4A'];
  for i := 0 to High(texts) do
  begin
    s := texts[i];
    ok := UnpackStrEx(s, '%');
    WriteLn('UnpackStrEx ', Shown(texts[i]), ' ', ok, ' ', Shown(s));
  end;
  WriteLn('WordExpression ', StrToHex(WordExpression('ab 1')));
  nums := [1234.56, 115, 12.5, -7, 0, 100, 0.05, -0.5, 1000, 1000, 2000005, 3000000000, 1.0E18, 1000000000000000.0, 1000001];
  cur := [True, False, False, True, False, False, True, False, False, True, False, False, False, False, True];
  for i := 0 to High(nums) do WriteLn('ConvertToWords ', nums[i], ' ', cur[i], ' ', Shown(ConvertToWords(nums[i], cur[i])));
  pats := ['*.TXT', '*z', 'a?c', 'a?c', '[a-c]x', '[c-a]x', '[!a-c]x', '[^a]x', '[]x', '[a-', '[a', '*', '', '', 'a**', 'a**',
           '*[0-9]', 'a*b*c'];
  texts := ['readme.txt', 'abc', 'abc', 'ac', 'bx', 'bx', 'bx', 'bx', 'x', 'a', 'a', '', '', 'a', 'ab', 'a', 'file7', 'aXbYc'];
  for i := 0 to High(pats) do WriteLn('Matches ', Shown(pats[i]), ' ', Shown(texts[i]), ' ', Matches(pats[i], texts[i]));
  WriteLn('Matches case-sensitive ', Matches('*.TXT', 'readme.txt', False));
  texts := ['abc'#13#10'def', 'abc'#10'def'#13#10, 'abc', '', #13#10'x', 'a'#13#13'b'];
  for i := 0 to High(texts) do
  begin
    s := texts[i];
    d := StrReadLn(s);
    WriteLn('StrReadLn ', StrToHex(texts[i]), ' -> ', Shown(d), ' rest ', StrToHex(s));
  end;
  s := 'a'#13#10'b'; d := StrReadCRLF(s); WriteLn('StrReadCRLF ', Shown(d), Shown(s));
  s := 'a'#13'b'; d := StrReadCR(s); WriteLn('StrReadCR ', Shown(d), Shown(s));
  s := 'x'; d := StrReadLF(s); WriteLn('StrReadLF ', Shown(d), Shown(s));
  s := 'a'#0'b'; d := StrReadNull(s); WriteLn('StrReadNull ', Shown(d), Shown(s));
  WriteLn('RemovePunctuation ', Shown(RemovePunctuation('Hello, World!')), ' AlphaOnly ', Shown(AlphaOnly('a1 b')),
          ' OnlyNumericString ', Shown(OnlyNumericString('12.5kg')));
  WriteLn('StringToBase64 ', StringToBase64('abcd'), ' StrToBase64 ', StrToBase64('abcd'), ' Base64ToStr ',
          Base64ToStr('YWJjZA=='), ' Base64ToString ', Base64ToString('YWJj'));
  WriteLn('ReverseString ', ReverseString('abc'), ' SortLetters ', SortLetters('cab'), ' ReplaceChar ',
          ReplaceChar('a-b', '-', '+'), ' IsNumericString ', IsNumericString('1.2.3'), ' ', IsNumericString('1a'));
  WriteLn('SpacesOnly ', Shown(SpacesOnly('a b1 ')), ' AlphaNumericSpacesOnly ', Shown(AlphaNumericSpacesOnly('a b1,!')),
          ' AlphaNumericSpacesPunctuationOnly ', Shown(AlphaNumericSpacesPunctuationOnly('a b1,!'#1)));
  d := 'x'; AppendStr(d, 'y'); WriteLn('AppendStr ', d);
end.
