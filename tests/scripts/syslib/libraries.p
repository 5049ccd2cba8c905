var h, none: HModule; p: Pointer;
begin
  h := LoadLibrary('libm.so.6');
  WriteLn(h <> 0);
  p := GetProcedureAddress(h, 'cos');
  WriteLn(p <> nil);
  p := GetProcedureAddress(h, 'no_such_symbol');
  WriteLn(p = nil);
  WriteLn(UnloadLibrary(h));
  none := LoadLibrary('nope.so');
  WriteLn(none, ' ', none = NilHandle);
end.
