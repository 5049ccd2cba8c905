// Boxes over the screen image (pipe: the model works without a terminal).
uses crt;

function Cell(r, c: Integer): String;
begin
  Result := IntToStr(Ord(VxReadChar(r, c))) + '/' + IntToHex(VxReadAttr(r, c), 2);
end;

procedure Corners(const Name: String; r, c, rows, cols: Integer);
begin
  // top-left, top edge, top-right, side, bottom-right, bottom-left, bottom edge
  WriteLn(Name, ': ', Cell(r - 1, c - 1), ' ', Cell(r - 1, c), ' ', Cell(r - 1, c + cols), ' ',
    Cell(r, c - 1), ' ', Cell(r + rows, c + cols), ' ', Cell(r + rows, c - 1), ' ', Cell(r + rows, c));
end;

var r, c, inside, frame, wrong, b: Integer; Styles: array of Integer;
begin
  Styles := [0, 1, 2, 3, 4, 5, 254, 7];
  VxClrScr($07, ' ');
  Box(5, 10, 3, 20, $1F, SingleBorder, ' ');
  inside := 0; frame := 0; wrong := 0;
  for r := 1 to 25 do
    for c := 1 to 80 do
      if (r >= 5) and (r <= 7) and (c >= 10) and (c <= 29) then
      begin
        if (VxReadChar(r, c) = ' ') and (VxReadAttr(r, c) = $1F) then inside := inside + 1
      end
      else if (r >= 4) and (r <= 8) and (c >= 9) and (c <= 30) then
      begin
        if VxReadAttr(r, c) = $1F then frame := frame + 1
      end
      else if (VxReadChar(r, c) <> ' ') or (VxReadAttr(r, c) <> 7) then wrong := wrong + 1;
  GotoXY(1, 1);
  WriteLn;
  WriteLn(inside, ' ', frame, ' ', wrong);
  Corners('single', 5, 10, 3, 20);
  WriteLn(Cell(4, 29), ' ', Cell(8, 10), ' ', Cell(7, 9), ' ', Cell(7, 30));
  for b := 0 to 7 do
  begin
    VxClrScr($07, ' ');
    Box(10, 20, 2, 5, $2E, Styles[b], '.');
    GotoXY(1, 1);
    Corners(IntToStr(Styles[b]), 10, 20, 2, 5);
  end;
  // Rows 0: nothing at all; Cols 0: only the side edges
  VxClrScr($07, ' ');
  Box(5, 10, 0, 20, $1F, 1, 'x');
  GotoXY(1, 1);
  WriteLn(Cell(4, 9), ' ', Cell(5, 9), ' ', Cell(5, 10), ' ', Cell(5, 30));
  Box(5, 10, 2, 0, $1F, 1, 'x');
  GotoXY(1, 1);
  WriteLn(Cell(5, 9), ' ', Cell(5, 10), ' ', Cell(6, 9), ' ', Cell(6, 10), ' ', Cell(4, 9), ' ', Cell(7, 10));
  // A #0 fill leaves the inside as it was
  VxClrScr($07, '+');
  Box(5, 10, 2, 3, $1F, 2, #0);
  GotoXY(1, 1);
  WriteLn(Cell(5, 10), ' ', Cell(6, 12), ' ', Cell(4, 9), ' ', Cell(7, 13));
end.
