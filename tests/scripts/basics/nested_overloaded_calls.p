// Deeply nested calls of overloaded routines, each resolved against the
// type of the call inside it.
function F(a: Integer): Integer; overload;
begin
  Result := a + 1;
end;

function F(a: String): Integer; overload;
begin
  Result := Length(a);
end;

var
  a: array[0..3] of Integer;
begin
  a[0] := 1; a[1] := 2; a[2] := 3; a[3] := 0;
  WriteLn(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F('ab')))))))))))))))))))))))))))))))))))))))));
  WriteLn(Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, Max(1, 7)))))))))))))))))))))))))))))))))))))))));
  WriteLn(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(Length(IntToStr(12345)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))));
  WriteLn(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F(Copy(IntToStr(F('abc')), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3))), 1, 3));
  WriteLn(a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[0]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]);
end.
