{ A negative value whose shown digits are all zero, and negative zero
  itself, read as zero without a minus sign in every fixed-point text:
  DoubleToStr with a count of decimals and with 255 (the shortest form),
  StrRFD, FormatFloat and Format.  A value that keeps a digit keeps its
  sign. }
uses strings;
var
  z: Double;
  values: array of Double;
  i: Integer;

function Shown(const s: String): String;
begin
  Result := '[' + s + ']';
end;

begin
  z := 0.0;
  z := z * -1;
  values := [z, -1.0E-300, -1.0E-20, -0.004, -0.005, -0.4, -0.5];
  for i := 0 to High(values) do
    WriteLn(i, ': ', Shown(DoubleToStr(values[i], 255)), Shown(DoubleToStr(values[i], 2)), Shown(DoubleToStr(values[i], 0)),
            Shown(StrRFD(values[i], 6, 2)), Shown(FormatFloat('0.00', values[i])), Shown(Format('%.2f', [values[i]])));
end.
