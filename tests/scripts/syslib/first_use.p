// Library routines are declared when a script first names them: the
// declarations, overloads and nesting limits stand as if they had been
// declared before the script.
{$IFDECL LowerCase}
const HasLowerCase = True;
{$ELSE}
const HasLowerCase = False;
{$ENDIF}
type
  TColour = (Red, Green, Blue);
  // As deep as types nest, with a routine named for the first time at the
  // bottom.
  TDeep = record f61: record f60: record f59: record f58: record f57: record f56: record f55: record f54: record f53: record f52: record f51: record f50: record f49: record f48: record f47: record f46: record f45: record f44: record f43: record f42: record f41: record f40: record f39: record f38: record f37: record f36: record f35: record f34: record f33: record f32: record f31: record f30: record f29: record f28: record f27: record f26: record f25: record f24: record f23: record f22: record f21: record f20: record f19: record f18: record f17: record f16: record f15: record f14: record f13: record f12: record f11: record f10: record f9: record f8: record f7: record f6: record f5: record f4: record f3: record f2: record f1: record f0: 0..Ord(Odd(3)); end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end;
var
  c: TColour;
  d: TDeep;

procedure Shadow;
var
  UpperCase: Integer;
begin
  UpperCase := 7;
  WriteLn(UpperCase, ' ', system.UpperCase('abc'));
end;

begin
  WriteLn(HasLowerCase);
  WriteLn(SizeOf(d));
  c := Red;
  Inc(c);
  Inc(c);
  Dec(c);
  WriteLn(Ord(c));
  WriteLn(system.Odd(4), ' ', Odd(Int64(5)), ' ', Odd(Byte(6)));
  Shadow;
  WriteLn(IntToStr(42), ' ', IntToStr(Int64(-7)));
end.
