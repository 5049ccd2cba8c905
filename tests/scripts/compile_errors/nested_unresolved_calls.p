// Ord of a byte has no overload, so none of these calls resolves; each
// level must still be typed only a bounded number of times.
begin
  WriteLn(
    IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(IntToStr(Ord(Odd(3))))))))))))))))))))))))));
end.
