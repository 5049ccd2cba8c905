{ FormatFloat and the fixed forms of FloatToStr round a value as it prints:
  an Extended that prints as 2.665 gives 2.67 at two places, as Format does
  for the same value, though its nearest binary value lies just below. }
uses strings;
var
  e: Extended;
begin
  e := 0.45;
  WriteLn(FloatToStr(e), ' ', FormatFloat('0.0', e), ' ', FloatToStr(e, 15, 1), ' ', Format('%.1f', [e]));
  e := 10.075;
  WriteLn(FloatToStr(e), ' ', FormatFloat('0.00', e), ' ', FloatToStr(e, 15, 2));
  e := 1234.565;
  WriteLn(FloatToStr(e), ' ', FormatFloat('#,##0.00', e), ' ', FloatToCommaStr(e, 15, 2), ' ', Format('%.2f', [e]));
  e := StrToFloat('2.665');
  WriteLn(FormatFloat('0.00', e), ' ', FloatToStr(e, 15, 2));
  e := -999999.95;
  WriteLn(FormatFloat('#,##0.0', e));
  e := 0.0005;
  WriteLn(FormatFloat('0.000', e), ' ', FormatFloat('0.00', e));
  { the exponent form rounds as the fixed form does }
  e := 2.675;
  WriteLn(FormatFloat('0.00', e), ' ', FormatFloat('0.00E+00', e));
  e := 9.995;
  WriteLn(FormatFloat('0.00', e), ' ', FormatFloat('0.00E+00', e));
end.
