var
  s: String; i: Integer;
procedure Comma(v: Int64);
begin
  Write(IntToCommaStr(v), ' ');
end;
begin
  Comma(0); Comma(999); Comma(1000); Comma(1234567); Comma(-999); Comma(-1000); Comma(-1234); Comma(-123);
  WriteLn('');
  WriteLn(StrToCommaStr('1234.56'), ' ', StrToCommaStr('-1234'));
  WriteLn(Between(5, 1, 5), ' ', Between(0, 1, 5), ' ', Between(3, 5, 1));
  WriteLn(MinNotZero(5, 0), ' ', MinNotZero(0, 5), ' ', MinNotZero(3, 5), ' ', MinNotZero(7, 5));
  WriteLn(Compare(1, 2), ' ', Compare(2, 1), ' ', Compare(2, 2));
  WriteLn(DebugStr('a b'), ' ', DebugStr(#10), ' ', DebugStr(#200), ' ', StrToHex(DebugStr('~'#127)));
  WriteLn(ParseInt('12ab'), ' ', ParseInt('-1'), ' ', ParseInt(' 5'), ' ', ParseInt('abc'));
  s := '';
  for i := 1 to 300 do s := s + Chr(48 + i mod 10);
  s := StrToCommaStr(s);
  WriteLn(Length(s));
  WriteLn(s);
end.
