{ Form fields, escaping, HTML entities and chunking. }
uses htmltools;
var
  L, Never: TStringList; i, n: Integer; s, s76: String; ok: Boolean;

procedure Fields(const Data: String);
var k: Integer;
begin
  L.Clear; L.Add('old');
  HTMLGetFields(Data, L);
  Write('HTMLGetFields(', Data, '): ', L.getCount, ':');
  for k := 0 to L.getCount - 1 do Write(' ', L.getStrings(k));
  WriteLn;
end;

begin
  WriteLn('HTMLFieldCount ', HTMLFieldCount('a=1&b=2&c=3'), ' ', HTMLFieldCount(''));
  L.Init;
  Fields('a=1&b=2&c=3'); Fields('a&b=2'); Fields('abc');
  L.Free;
  try HTMLGetFields('a=1', Never) except WriteLn('never created: ', Exception.ClassName) end;
  WriteLn('HTMLFieldExists ', HTMLFieldExists('a=1&b=2', 'b'), ' ', HTMLFieldExists('a=1&b=2', 'B'), ' ',
          HTMLFieldExists('a=1&bb=2', 'b'));
  WriteLn('HTMLGetValue "', HTMLGetValue('x=1&y=22', 'y'), '" "', HTMLGetValue('x=1', 'z'), '" "',
          HTMLGetValue('a=1&b=2&a=3', 'a'), '" "', HTMLGetValue('a=%41', 'a'), '"');
  WriteLn(EscapeEncode('a b&c:100%'), ' ', EscapeEncode('a b&c:100%', True));
  s := EscapeDecode('%41%zz%00');
  WriteLn(Copy(s, 1, 4), ' length ', Length(s), ' last ', Ord(s[Length(s)]));
  WriteLn('IPStrToIPInt ', IPStrToIPInt('127.0.0.1'), ' IPIntToIPStr ', IPIntToIPStr(16777343));
  { A part read as Val reads it: blanks before its number are passed over. }
  WriteLn('blanks ', IPIntToIPStr(IPStrToIPInt(' 10.0.0.1')), ' ', IPIntToIPStr(IPStrToIPInt('1. 2.'#9'3.4')));
  WriteLn(HTMLSpecialCharsEncode('<a href=''x''>'), ' ', HTMLSpecialCharsEncode('&lt;'), ' ',
          HTMLSpecialCharsDecode('&amp;lt;'), ' ', HTMLSpecialCharsEncode('"&"'));
  ok := True;
  for n := 1 to 1000 do
  begin
    SetLength(s, Random(20));
    for i := 1 to Length(s) do
      case Random(8) of
        0: s[i] := '&'; 1: s[i] := '<'; 2: s[i] := '>'; 3: s[i] := '"'; 4: s[i] := Chr(39); 5: s[i] := ';';
      else s[i] := Chr(97 + Random(26));
      end;
    if HTMLSpecialCharsDecode(HTMLSpecialCharsEncode(s)) <> s then ok := False;
  end;
  WriteLn('entity round trip ', ok);
  WriteLn(ChunkSplit('abcdef', 2, '|'), ' ', ChunkSplit('abcde', 2, '|'), ' "', ChunkSplit(''), '" ',
          ChunkSplit('abc', 0), ' ', ChunkSplit('abc', 1, '-'));
  s76 := StringOfChar('x', 76);
  WriteLn('ChunkSplit(s76) ', ChunkSplit(s76) = s76 + #13#10, ' ChunkSplit(s77) ',
          ChunkSplit(s76 + 'y') = s76 + #13#10 + 'y');
end.
