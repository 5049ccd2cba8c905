// Ord of a wide character is its whole 16-bit code, as Word(c) is (the
// AnsiChar form kept only the low byte: Ord(WideChar($263A)) gave 58).  A
// character of a UnicodeString or WideString is one; the AnsiChar, Boolean
// and enumeration forms keep their own results.
type
  TE = (eA, eB, eC);
var
  wc: WideChar;
  u: UnicodeString;
  ws: WideString;
  p: ^WideChar;
  cells: array[1..3] of WideChar;
  i: Integer;
  w: Word;
  c: AnsiChar;
  e: TE;
begin
  wc := WideChar($263A);
  WriteLn(Ord(wc), ' ', Word(wc), ' ', Ord(wc) = $263A, ' ', SizeOf(Ord(wc)));
  i := Ord(wc); w := Ord(wc);
  WriteLn(i, ' ', w, ' ', Ord(wc) + 1, ' ', Ord(wc) > 255);
  u := 'aŁ€☺';
  for i := 1 to Length(u) do Write(Ord(u[i]), ' ');
  WriteLn;
  ws := u;
  WriteLn(Ord(ws[2]), ' ', Ord(ws[4]));
  WriteLn(Ord(WideChar($0100)), ' ', Ord(WideChar(65)), ' ', Ord(High(WideChar)), ' ', Ord(Low(WideChar)));
  p := @wc;
  cells[1] := WideChar($3A9); cells[2] := WideChar($FFFF); cells[3] := WideChar(0);
  WriteLn(Ord(p^), ' ', Ord(cells[1]), ' ', Ord(cells[2]), ' ', Ord(cells[3]));
  case Ord(wc) of
    $263A: WriteLn('case: the smiley');
  else
    WriteLn('case: another character');
  end;
  c := 'A'; e := eC;
  WriteLn(Ord(c), ' ', Ord(#200), ' ', Ord('z'), ' ', Ord(True), ' ', Ord(e), ' ', SizeOf(Ord(c)), ' ', SizeOf(Ord(True)));
end.
