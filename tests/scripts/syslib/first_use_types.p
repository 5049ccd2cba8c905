// Library types given as text are declared when a script first names
// them (or a member of an enumeration): the declarations, sizes, nesting
// limits and name resolution stand as if they had been declared before the
// script.
{$IFDECL rfReplaceAll}
const HasFlag = True;
{$ELSE}
const HasFlag = False;
{$ENDIF}
{$IFNDECL TPoint2DArray}
const NoPoints = True;
{$ELSE}
const NoPoints = False;
{$ENDIF}
// The script's record alignment is not the library's.
{$ALIGN 1}
type
  TLocalRes = record format: Word; refreshRate: LongInt; end;
  // As deep as types nest, with a library type named for the first time
  // at the bottom (its own text names another one).
  TDeep = record f61: record f60: record f59: record f58: record f57: record f56: record f55: record f54: record f53: record f52: record f51: record f50: record f49: record f48: record f47: record f46: record f45: record f44: record f43: record f42: record f41: record f40: record f39: record f38: record f37: record f36: record f35: record f34: record f33: record f32: record f31: record f30: record f29: record f28: record f27: record f26: record f25: record f24: record f23: record f22: record f21: record f20: record f19: record f18: record f17: record f16: record f15: record f14: record f13: record f12: record f11: record f10: record f9: record f8: record f7: record f6: record f5: record f4: record f3: record f2: record f1: record f0: TBoxArray; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end; end;
var
  d: TDeep;
  f: TReplaceFlags;
  bf: BFile;
  t: Text;

// Local declarations of the library's names hide them here only.
procedure Shadow;
type
  TBox = Int8;
var
  Text: Int32;
  rfIgnoreCase: string;
begin
  Text := 7;
  rfIgnoreCase := 'local';
  WriteLn(SizeOf(TBox), ' ', Text, ' ', rfIgnoreCase, ' ', SizeOf(system.TBox), ' ', system.rfIgnoreCase);
end;

begin
  WriteLn(HasFlag, ' ', NoPoints);
  WriteLn(SizeOf(TLocalRes), ' ', SizeOf(Resolution), ' ', SizeOf(BitmapData));
  SetLength(d.f61.f60.f59.f58.f57.f56.f55.f54.f53.f52.f51.f50.f49.f48.f47.f46.f45.f44.f43.f42.f41.f40.f39.f38.f37.f36.f35.f34.f33.f32.f31.f30.f29.f28.f27.f26.f25.f24.f23.f22.f21.f20.f19.f18.f17.f16.f15.f14.f13.f12.f11.f10.f9.f8.f7.f6.f5.f4.f3.f2.f1.f0, 2);
  WriteLn(Length(d.f61.f60.f59.f58.f57.f56.f55.f54.f53.f52.f51.f50.f49.f48.f47.f46.f45.f44.f43.f42.f41.f40.f39.f38.f37.f36.f35.f34.f33.f32.f31.f30.f29.f28.f27.f26.f25.f24.f23.f22.f21.f20.f19.f18.f17.f16.f15.f14.f13.f12.f11.f10.f9.f8.f7.f6.f5.f4.f3.f2.f1.f0), ' ', SizeOf(TBox));
  // A member first, then its enumeration and the set over it.
  WriteLn(Ord(rfIgnoreCase), ' ', rfReplaceAll, ' ', High(TReplaceFlagsItems));
  f := [rfIgnoreCase];
  WriteLn(StringReplace('a-A-a', 'A', 'b', f), ' ', StringReplace('a-A-a', 'A', 'b', f + [rfReplaceAll]));
  WriteLn(SizeOf(bf), ' ', SizeOf(t), ' ', SizeOf(TMethod), ' ', SizeOf(PLargeInt), ' ', SizeOf(Circle));
  Shadow;
end.
