program shared_names;
{ display and ansisockets both name eight background colours: the unit
  loaded first keeps its own (display's LongInts under uses all). }
uses all;
begin
  WriteLn(BlueBG, ' ', BlackBG, ' ', LightGrayBG + 1);
  WriteLn(Length(BlueFG), ' ', Ord(EOF));
end.
