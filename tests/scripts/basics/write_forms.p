var
  x: Int64;
begin
  Write(1, 'a', 2.5); WriteLn;
  WriteLn 5;
  WriteLn(ToStr(1, 'a', 2.5));
  WriteLn(ToStr('n=', 42, ' ok=', True));
  Print('a\tb\x65\x66\n');
  WriteLn(FloatToStr(3.14159, 10, 2));
  WriteLn(FloatToCommaStr(1234567.5, 10, 1));
  WriteLn(FloatToCommaStr(-1234.5, 10, 2));
  WriteLn(FloatToStr(2.5));
  WriteLn(CurrToStr(1.5));
  x := -5;
  WriteLn(IntToStr(x));
end.
