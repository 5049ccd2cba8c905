{ An empty section of a FormatFloat format stands for the positive one, and
  an empty positive section for the general text: the number never vanishes. }
uses strings;
begin
  WriteLn('[', FormatFloat('', -5), ']');
  WriteLn('[', FormatFloat(';', 5), ']');
  WriteLn('[', FormatFloat(';', -5), ']');
  WriteLn('[', FormatFloat(';;', 0), ']');
  WriteLn('[', FormatFloat(';;"zero"', 0), ']');
  WriteLn('[', FormatFloat(';"neg"', -2.5), ']');
  WriteLn('[', FormatFloat('0.0;', -2.5), ']');
  WriteLn('[', FormatFloat('0.0;;', 0), ']');
end.
