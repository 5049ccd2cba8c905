{ Base64, the string cipher and the letter ciphers. }
uses ciphers, math;
var
  s, k: String; i, n: Integer; ok: Boolean;
begin
  WriteLn(EncodeB64('Man'), ' ', EncodeB64('Ma'), ' ', EncodeB64('M'));
  WriteLn(DecodeB64('TWFu'), ' ', DecodeB64('TWE='), ' ', DecodeB64('TQ=='));
  WriteLn('EncodeStr('''') "', EncodeStr(''), '"');
  RandSeed := 11;
  for n := 1 to 3 do
  begin
    case n of 1: SetLength(s, 1); 2: SetLength(s, 300); 3: SetLength(s, 100000); end;
    for i := 1 to Length(s) do s[i] := Chr(Random(256));
    WriteLn('DecodeStr(EncodeStr(', Length(s), ' bytes)) ', DecodeStr(EncodeStr(s)) = s,
            ' DecodeB64(EncodeB64) ', DecodeB64(EncodeB64(s)) = s);
  end;
  WriteLn(Affine('abc', False, 5, 8), ' ', Affine('ins', True, 5, 8));
  WriteLn(AtBash('Abc'), ' ', CaesarianShift('Zz!', 1), ' ', CaesarianShift('Zz!', -1), ' ', ROT13('Hello'), ' ',
          ROT13(ROT13('Hello')));
  ok := True;
  for n := 1 to 50 do
  begin
    SetLength(s, n);
    for i := 1 to n do s[i] := Chr(32 + Random(94));
    k := 'key';
    if Vigenere(Vigenere(s, k, False, 94), k, True, 94) <> s then ok := False;
  end;
  WriteLn('Vigenere round trip ', ok);
end.
