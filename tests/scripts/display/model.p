// The screen model in a pipe: wrapping, scrolling, inserted and deleted
// lines, inside and outside a window.
uses crt;

function Line(r: Integer): String;
var c: Integer;
begin
  Result := '';
  for c := 1 to 80 do Result := Result + VxReadChar(r, c);
  while (Length(Result) > 0) and (Result[Length(Result)] = ' ') do Delete(Result, Length(Result), 1);
end;

procedure Fill;
var r: Integer;
begin
  Window(1, 1, 80, 25);
  ClrScr;
  for r := 1 to 25 do begin GotoXY(1, r); Write('row', r); GotoXY(20, r); Write('w', r) end;
end;

var r1, r25, x, y: String; i: Integer; a1, a2: Integer;
begin
  // Deferred wrap: the bottom-right cell fills without a scroll
  Fill;
  GotoXY(80, 25); Write('z');
  r1 := Line(1); x := IntToStr(WhereX);
  Write('y');
  GotoXY(1, 1);
  WriteLn;
  WriteLn(r1, ' ', x, ' ', VxReadChar(25, 80), ' | ', Line(1), ' ', Line(24), ' [', Line(25), ']');
  // InsLine and DelLine at row 3
  Fill;
  GotoXY(5, 3); InsLine;
  r1 := Line(2) + ',' + Line(3) + ',' + Line(4) + ',' + Line(25);
  DelLine;
  r25 := Line(2) + ',' + Line(3) + ',' + Line(4) + ',' + Line(25);
  DelLine;
  y := Line(3) + ',' + Line(24) + ',[' + Line(25) + ']';
  GotoXY(1, 1);
  WriteLn;
  WriteLn(r1, ' | ', r25, ' | ', y);
  // Inside a window only the window moves
  Fill;
  Window(10, 5, 40, 20);
  GotoXY(1, 3); InsLine;
  Window(1, 1, 80, 25);
  r1 := Line(6) + ',' + Line(7) + ',' + Line(8) + ',' + Line(20) + ',' + Line(21);
  Window(10, 5, 40, 20);
  GotoXY(1, 3); DelLine; DelLine;
  Window(1, 1, 80, 25);
  r25 := Line(7) + ',' + Line(19) + ',' + Line(20) + ',' + Line(21);
  GotoXY(1, 1);
  WriteLn;
  WriteLn(r1, ' | ', r25);
  // Writing past the window's last row scrolls the window only
  Fill;
  Window(10, 5, 40, 20);
  TextAttr := $1F;
  GotoXY(1, 16); Write('last'); WriteLn; Write('new');
  x := IntToStr(WhereX) + ',' + IntToStr(WhereY);
  Window(1, 1, 80, 25);
  TextAttr := 7;
  a1 := VxReadAttr(20, 20); a2 := VxReadAttr(20, 41);
  r1 := Line(4) + ',' + Line(5) + ',' + Line(19) + ',' + Line(20) + ',' + Line(21);
  GotoXY(1, 1);
  WriteLn;
  WriteLn(r1, ' | ', x, ' ', a1, ' ', a2);
  // A long text wraps at the window's right edge
  Fill;
  Window(10, 5, 19, 8);
  ClrScr;
  Write('abcdefghijKLMNOPQRSTuvwxyz');
  x := IntToStr(WhereX) + ',' + IntToStr(WhereY);
  Window(1, 1, 80, 25);
  r1 := Line(5) + ',' + Line(6) + ',' + Line(7);
  GotoXY(1, 1);
  WriteLn;
  WriteLn(r1, ' | ', x);
  // Controls take no cell; a tab moves to the next stop; CR and BS move
  Fill;
  GotoXY(1, 2); Write('ab'#9'c'#7#8'X'#13'Y'#27'[31mZ');
  GotoXY(1, 1);
  WriteLn;
  WriteLn(Line(2));
  // Window variables written by a script are clamped to the screen
  WindMax := $FFFF; WindMin := $FFFF;
  GotoXY(1, 1); Write('!');
  x := IntToStr(WhereX) + ',' + IntToStr(WhereY);
  WindMin := 0; WindMax := 24 * 256 + 79;
  GotoXY(1, 1);
  WriteLn;
  WriteLn(x, ' ', VxReadChar(25, 80));
  // ClrEol blanks from the cursor to the window's right edge in TextAttr
  Fill;
  for i := 1 to 8 do begin GotoXY(i * 10 - 1, 3); Write('#') end;
  GotoXY(10, 3); TextAttr := $1F; ClrEol; TextAttr := 7;
  a1 := VxReadAttr(3, 9); a2 := VxReadAttr(3, 10);
  x := IntToStr(VxReadAttr(3, 80)) + ',' + IntToStr(WhereX) + ',' + IntToStr(WhereY);
  GotoXY(1, 1);
  WriteLn;
  WriteLn(Line(2), ' | ', Line(3), ' | ', Line(4), ' | ', a1, ' ', a2, ' ', x);
end.
