{ A value cast of a Boolean to an integer type is its ordinal, 0 or 1,
  whether the Boolean is a constant or a variable.  True and False are
  LongBools of -1 and 0, and the folded casts took their bits: Int64(True)
  was 4294967295 and Integer(True) -1, where a Boolean variable holding
  True gives 1.  Each line: the cast of True, of a variable holding True,
  of False, of a variable holding False. }
type
  TColour = (Red, Green, Blue);
const
  Folded = Int64(True) + Integer(True);
var
  t, f: Boolean;
  one, zero: Integer;
begin
  t := True; f := False;
  WriteLn('Byte      ', Byte(True), ' ', Byte(t), ' ', Byte(False), ' ', Byte(f));
  WriteLn('ShortInt  ', ShortInt(True), ' ', ShortInt(t), ' ', ShortInt(False), ' ', ShortInt(f));
  WriteLn('Word      ', Word(True), ' ', Word(t), ' ', Word(False), ' ', Word(f));
  WriteLn('SmallInt  ', SmallInt(True), ' ', SmallInt(t), ' ', SmallInt(False), ' ', SmallInt(f));
  WriteLn('Integer   ', Integer(True), ' ', Integer(t), ' ', Integer(False), ' ', Integer(f));
  WriteLn('LongInt   ', LongInt(True), ' ', LongInt(t), ' ', LongInt(False), ' ', LongInt(f));
  WriteLn('Cardinal  ', Cardinal(True), ' ', Cardinal(t), ' ', Cardinal(False), ' ', Cardinal(f));
  WriteLn('LongWord  ', LongWord(True), ' ', LongWord(t), ' ', LongWord(False), ' ', LongWord(f));
  WriteLn('Int64     ', Int64(True), ' ', Int64(t), ' ', Int64(False), ' ', Int64(f));
  WriteLn('UInt64    ', UInt64(True), ' ', UInt64(t), ' ', UInt64(False), ' ', UInt64(f));
  WriteLn('AnsiChar  ', Ord(AnsiChar(True)), ' ', Ord(AnsiChar(t)), ' ', Ord(AnsiChar(False)), ' ', Ord(AnsiChar(f)));
  WriteLn('TColour   ', Ord(TColour(True)), ' ', Ord(TColour(t)), ' ', Ord(TColour(False)), ' ', Ord(TColour(f)));
  { the same casts inside folded expressions, and of the other true words }
  WriteLn('folded    ', Folded, ' ', Int64(True) * 10 + Integer(False), ' ', Integer(On), ' ', Integer(Yes), ' ', Integer(No));
  { the booleans as targets: the value and its ordinal }
  WriteLn('Boolean   ', Boolean(True), ' ', Boolean(t), ' ', Boolean(False), ' ', Boolean(f));
  WriteLn('ByteBool  ', ByteBool(True), ' ', ByteBool(t), ' ', ByteBool(False), ' ', ByteBool(f));
  WriteLn('WordBool  ', WordBool(True), ' ', WordBool(t), ' ', WordBool(False), ' ', WordBool(f));
  WriteLn('LongBool  ', LongBool(True), ' ', LongBool(t), ' ', LongBool(False), ' ', LongBool(f));
  WriteLn('Ord       ', Ord(ByteBool(True)), ' ', Ord(ByteBool(t)), ' ', Ord(WordBool(True)), ' ', Ord(WordBool(t)),
    ' ', Ord(LongBool(True)), ' ', Ord(LongBool(t)));
  { and integers cast to Boolean }
  one := 1; zero := 0;
  WriteLn('Boolean() ', Boolean(1), ' ', Boolean(one), ' ', Boolean(0), ' ', Boolean(zero));
  WriteLn('Ord       ', Ord(Boolean(1)), ' ', Ord(Boolean(one)), ' ', Ord(Boolean(0)), ' ', Ord(Boolean(zero)));
  WriteLn('Integer   ', Integer(Boolean(1)), ' ', Integer(Boolean(one)), ' ', Integer(Boolean(0)), ' ', Integer(Boolean(zero)));
end.
