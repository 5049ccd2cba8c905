var u, d: UnicodeString; a: AnsiString;
begin
  u := WideChar(8364); WriteLn(StrToHex(UTF8Encode(u)));
  u := WideChar(233); WriteLn(StrToHex(UTF8Encode(u)));
  a := #195#169; d := UTF8Decode(a); WriteLn(Length(d), ' ', intlOrd(d[1]));
  u := 'a' + WideChar($D83D) + WideChar($DE00) + 'z';
  a := UTF8Encode(u); WriteLn(StrToHex(a));
  WriteLn(UTF8Decode(a) = u, ' ', Length(UTF8Decode(a)));
  a := #255; d := UTF8Decode(a); WriteLn(intlOrd(d[1]));
  u := WideChar($D800); WriteLn(StrToHex(UTF8Encode(u)));
end.
