// ExplodeBox ends with exactly the image of the same Box on a blank screen.
uses crt;
var img: array of String; r, c, diff: Integer; row: String;
begin
  VxClrScr($07, ' ');
  Box(5, 10, 11, 22, $1F, 2, ' ');
  SetLength(img, 26);
  for r := 1 to 25 do
  begin
    row := '';
    for c := 1 to 80 do row := row + VxReadChar(r, c) + Chr(VxReadAttr(r, c));
    img[r] := row;
  end;
  VxClrScr($07, ' ');
  ExplodeBox(5, 10, 11, 22, $1F, 2);
  diff := 0;
  for r := 1 to 25 do
  begin
    row := '';
    for c := 1 to 80 do row := row + VxReadChar(r, c) + Chr(VxReadAttr(r, c));
    if row <> img[r] then diff := diff + 1;
  end;
  GotoXY(1, 1);
  WriteLn;
  WriteLn(diff);
  // The first step is Box(9, 19, 2, 4): its top-left corner stays
  // drawn until the last step covers it with the box's inside.
  VxClrScr($07, ' ');
  ExplodeBox(5, 10, 11, 22, $1F, 2);
  GotoXY(1, 1);
  WriteLn;
  WriteLn(Ord(VxReadChar(8, 18)), ' ', Ord(VxReadChar(4, 9)), ' ', Ord(VxReadChar(16, 32)));
end.
