// The pipe colour-code writer and WriteXY over the screen image.
uses crt;

function Cell(r, c: Integer): String;
begin
  Result := VxReadChar(r, c) + '/' + IntToHex(VxReadAttr(r, c), 2);
end;

var r1, r2, r3: String; L: LongWord;
begin
  ClrScr;
  PipeWrite('|1Eword|07x');
  r1 := Cell(1, 1) + ' ' + Cell(1, 4) + ' ' + Cell(1, 5);
  GotoXY(1, 2);
  PipeWrite('|1eab|07');
  r2 := Cell(2, 1) + ' ' + IntToStr(TextAttr);
  GotoXY(1, 3);
  PipeWrite('a|8Fb x| |bs');
  r3 := Cell(3, 2) + Cell(3, 3) + Cell(3, 4) + ' ' + IntToStr(WhereX);
  PipeWrite('|CR');
  WriteLn;
  WriteLn(r1, ' | ', r2, ' | ', r3);
  PipeWrite('a|CRb|BS');
  WriteLn;
  PipeWrite('abc|CSw');
  r1 := Cell(1, 1) + ' ' + Cell(1, 2) + ' ' + IntToStr(WhereX) + ' ' + IntToStr(WhereY);
  GotoXY(1, 10);
  PipeWrite('xyz|CL');
  GotoXY(1, 11);
  WriteLn(r1);
  WriteXY(5, 3, 'hi');
  L := 4294967295;
  WriteXY(1, 12, L);
  GotoXY(1, 13);
  WriteLn(Cell(3, 5), ' ', Cell(3, 6), ' ', Cell(12, 1), Cell(12, 10));
  TextAttr := 7;
  // A model without a terminal: the pipe gets only the text
  GotoXY(5, 5); TextColor(Red); Write('a');
  GotoXY(1, 14);
  WriteLn(VxReadChar(5, 5), ' ', VxReadAttr(5, 5));
end.
