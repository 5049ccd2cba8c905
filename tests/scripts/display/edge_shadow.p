program edge_shadow;
{ A shadow (or any attribute change) reaching past the screen's edge
  changes the cells on the screen and writes nothing for the others. }
uses display;
begin
  VxClrScr($07, ' ');
  Box(3, 60, 4, 20, $1F, SingleBorder, ' ');
  AddShadow(3, 60, 4, 20);
  VxAttr(1, 79, 1, 4, 7);
  GotoXY(1, 12);
  WriteLn('done');
end.
