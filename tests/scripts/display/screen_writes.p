// Row-and-column writes, shadows, cursor shapes and the end-of-screen offset.
uses crt;

function Cell(r, c: Integer): String;
begin
  Result := VxReadChar(r, c) + '/' + IntToHex(VxReadAttr(r, c), 2);
end;

var r, c, n, changed: Integer; w: Word; s: String; a: array of Integer; i: Integer;
begin
  VxClrScr($07, ' ');
  VxWrite(2, 3, $4E, 'hi');
  VxWriteC(1, 40, $07, 'abcd');
  s := '';
  for i := 1 to 100 do s := s + Chr(Ord('a') + i mod 26);
  VxWriteC(3, 40, $07, s);
  VxFill(5, 3, 2, 2, $20, '#');
  VxWrite(7, 2, $07, 'xyz');
  VxAttr(7, 2, 1, 3, $4E);
  GotoXY(1, 10);
  WriteLn;
  WriteLn(Cell(2, 3), ' ', Cell(2, 4), ' ', Cell(2, 2), ' ', Cell(2, 5));
  WriteLn(Cell(1, 37), ' ', Cell(1, 38), ' ', Cell(1, 41));
  WriteLn(Cell(3, 1), ' ', Cell(4, 20));
  WriteLn(Cell(5, 3), ' ', Cell(5, 4), ' ', Cell(6, 3), ' ', Cell(6, 4), ' ', Cell(5, 5), ' ', Cell(7, 3));
  WriteLn(Cell(7, 2), ' ', Cell(7, 3), ' ', Cell(7, 4), ' ', Cell(7, 5), ' ', TextAttr);
  // VxClrScr: every cell, no scroll, cursor home
  VxClrScr($1F, '.');
  n := 0;
  for r := 1 to 25 do for c := 1 to 80 do
    if (VxReadChar(r, c) = '.') and (VxReadAttr(r, c) = $1F) then n := n + 1;
  r := WhereX; c := WhereY;
  TextAttr := $33;
  VxScrollUp(1, 1, 5, 5, $70);
  VxScrollDown(1, 1, 5, 5, $70);
  changed := 0;
  for i := 1 to 25 do if VxReadChar(i, 1) <> '.' then changed := changed + 1;
  WriteLn(n, ' ', r, ' ', c, ' ', TextAttr, ' ', changed);
  // Shadows
  a := [$1F, $08, $09, $0F, $70, $8C, $00, $FF];
  for i := 0 to Length(a) - 1 do Write(ShadowAttr(a[i]), ' ');
  WriteLn;
  VxClrScr($1F, ' ');
  AddShadow(5, 10, 3, 20);
  n := 0; changed := 0;
  for r := 1 to 25 do for c := 1 to 80 do
    if (((c = 31) or (c = 32)) and (r >= 5) and (r <= 9)) or ((r = 9) and (c >= 11) and (c <= 30)) then
    begin
      if (VxReadAttr(r, c) = 7) and (VxReadChar(r, c) = ' ') then n := n + 1
    end
    else if VxReadAttr(r, c) <> $1F then changed := changed + 1;
  GotoXY(1, 1);
  WriteLn(n, ' ', changed);
  // Cursor shapes
  GetCursor(w); Write(w, ' ');
  SetCursor(0); GetCursor(w); Write(w, ' ');
  SetCursor(2); GetCursor(w); Write(w, ' ');
  SetCursor(7); GetCursor(w); Write(w, ' ');
  CursorOff; GetCursor(w); Write(w, ' ');  // the console's call leaves the toolkit's shape
  CursorOn; SetCursor(2); CursorOn; GetCursor(w); WriteLn(w);
  // The end-of-screen offset
  EosToRC(3, 5);
  WriteLn(EosRow, ' ', EosCol);
  GoToEos; r := WhereY; c := WhereX;
  GotoRC(12, 1);
  WriteLn(r, ' ', c);
  // Outside the screen: #0 and 0, nothing else read
  WriteLn(Ord(VxReadChar(0, 1)), ' ', VxReadAttr(0, 1), ' ', Ord(VxReadChar(1, 0)), ' ', VxReadAttr(1, 0), ' ',
    Ord(VxReadChar(26, 1)), ' ', VxReadAttr(26, 1), ' ', Ord(VxReadChar(1, 81)), ' ', VxReadAttr(1, 81), ' ',
    Ord(VxReadChar(255, 255)), ' ', VxReadAttr(25, 80));
end.
