{$HINTS ON}
// Unused globals are hinted in the order they stand, whatever the
// routines declared between them make and free on the way.
var a1: Integer;
procedure P1; begin WriteLn(Odd(3)); end;
var a2: string;
procedure P2; begin WriteLn(UpperCase('x')); end;
var a3: Int64;
procedure P3; begin WriteLn(IntToHex(255, 4)); end;
var a4, a5: Integer;
procedure P4; begin WriteLn(LowerCase('Q'), StrToInt('5')); end;
var a6: Integer;
begin
  P1; P2; P3; P4;
end.
