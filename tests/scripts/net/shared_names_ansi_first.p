program shared_names_ansi_first;
uses ansisockets, display;
begin
  WriteLn(Length(BlueBG), ' ', Ord(BlueBG[2]), ' ', BlueBG[3], BlueBG[4]);
end.
