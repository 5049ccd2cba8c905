// Console variables, the window and positions in a pipe (80 x 25 model).
uses crt;

function Row(r, c1, c2: Integer): String;
var c: Integer;
begin
  Result := '';
  for c := c1 to c2 do Result := Result + VxReadChar(r, c);
end;

function Rep(ch: Char; n: Integer): String;
var i: Integer;
begin
  Result := '';
  for i := 1 to n do Result := Result + ch;
end;

var r, c, blanks, others: Integer;
begin
  WriteLn(TextAttr, ' ', WindMin, ' ', WindMax, ' ', WindMinX, ' ', WindMinY, ' ', WindMaxX, ' ', WindMaxY);
  WriteLn(ScreenWidth, ' ', ScreenHeight);
  TextColor(Yellow); TextBackground(Blue); WriteLn(TextAttr);
  Color(White + Blink, Red); WriteLn(TextAttr);
  TextBackground(BlueBG); WriteLn(TextAttr);  // a ...BG value is no colour number
  TextColor(LightGray); TextBackground(Black);
  // A script writes TextAttr directly
  TextAttr := $4E; GotoXY(3, 10); Write('x'); TextAttr := 7;
  WriteLn;
  WriteLn(VxReadChar(10, 3), ' ', VxReadAttr(10, 3));
  // GotoXY and WhereXY
  GotoXY(10, 2); r := WhereXY; c := WhereX; GotoXY(1, 12); WriteLn(r, ' ', c);
  GotoXY($0503); r := WhereX; c := WhereY; GotoXY(1, 13); WriteLn(r, ' ', c);
  GotoXY(300, 2); GotoXY(1, 14); WriteLn(WhereY);  // low bytes: 300 is column 44
  // Fill the screen, then open a window and clear it
  for r := 1 to 25 do begin GotoXY(1, r); Write(Rep('#', 79)) end;
  Window(10, 5, 40, 20);
  r := WhereX; c := WhereY;
  GotoXY(1, 1); Write('x');
  WriteLn;
  Window(1, 1, 80, 25); GotoXY(1, 1);
  WriteLn(WindMin, ' ', WindMax, ' ', r, ' ', c, ' ', VxReadChar(5, 10));
  Window(10, 5, 40, 20);
  WriteLn(WindMin, ' ', WindMax, ' ', WindMinX, ' ', WindMinY, ' ', WindMaxX, ' ', WindMaxY);
  GotoXY(1, 1); Write('x'); r := WhereX; c := WhereY;
  GotoXY(50, 1); GotoXY(1, 30);  // outside the window: the cursor stays
  Window(1, 1, 80, 25); GotoXY(1, 1); Write(Rep(' ', 79)); GotoXY(1, 1);
  WriteLn(r, ' ', c, ' ', VxReadChar(5, 10));
  Window(10, 5, 40, 20);
  ClrScr;
  Window(1, 1, 80, 25);
  blanks := 0; others := 0;
  for r := 4 to 21 do
    for c := 9 to 41 do
      if (r >= 5) and (r <= 20) and (c >= 10) and (c <= 40) then
      begin
        if VxReadChar(r, c) = ' ' then blanks := blanks + 1
      end
      else if VxReadChar(r, c) = '#' then others := others + 1;
  GotoXY(1, 1);
  WriteLn(blanks, ' ', others);
  WriteLn(Row(4, 8, 42), '|', Row(12, 8, 42), '|', Row(21, 8, 42));
end.
