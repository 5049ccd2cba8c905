program format_float_placeholders;
{ FormatFloat and FormatCurr: text between digit placeholders stays where
  it stands, the digits filling the placeholders around it (those beyond
  the placeholders going with the first); an exponent form with more
  places than 18 significant digits fills the rest with zeros; from the
  first "0" on, every place before the point shows a digit; an exponent
  form takes no thousands separators. }
uses strings;
begin
  WriteLn(FormatFloat('000-000', 123456));
  WriteLn(FormatFloat('(000) 000-0000', 5551234567.0));
  WriteLn(FormatFloat('0"x"0', 12));
  WriteLn(FormatFloat('0.0"x"0', 1.25));
  WriteLn(FormatFloat('0.00 "a" 0', 3.25));
  WriteLn(FormatCurr('000-000', 123456));
  WriteLn(FormatFloat('00-00', 5));
  WriteLn(FormatFloat('#-#', 5));
  WriteLn(FormatFloat('000-000', 12345678));
  WriteLn(FormatFloat('000-000', -42));
  WriteLn(FormatFloat('#,##0.00', -1234567.891));
  WriteLn(FormatFloat('0.###E+00', 12345.678));
  WriteLn(FormatFloat('.00', 12.5));
  WriteLn(FormatFloat('0000000000000000000E+0', 1.0));
  WriteLn(FormatFloat('#########################E+0', 12345.0));
  WriteLn(FormatCurr('0000000000000000000E+0', 1));
  WriteLn(FormatFloat('000000000000000000E+0', 1.0));
  WriteLn(FormatFloat('0#', 5));
  WriteLn(FormatFloat('0-#', 0));
  WriteLn(FormatFloat('(0##) ###-####', 5551234));
  WriteLn(FormatFloat('#,##0.00E+00', 1234567890.12345));
  WriteLn(FormatCurr('#,##0.00E+00', 0.5));
end.
