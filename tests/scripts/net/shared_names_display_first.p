program shared_names_display_first;
uses display, ansisockets;
begin
  WriteLn(BlueBG, ' ', RedBG, ' ', Length(RedFG));
end.
