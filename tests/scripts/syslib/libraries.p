var h, h2, none, bad: HModule; p: Pointer;
begin
  h := LoadLibrary('libm.so.6');
  WriteLn(h <> 0, ' ', SizeOf(h));
  p := GetProcedureAddress(h, 'cos');
  WriteLn(p <> nil);
  p := GetProcedureAddress(h, 'no_such_symbol');
  WriteLn(p = nil);
  h2 := LoadLibrary('libm.so.6');
  WriteLn(h2 = h);
  WriteLn(UnloadLibrary(h));
  WriteLn(GetProcedureAddress(h2, 'sin') <> nil);
  WriteLn(UnloadLibrary(h2));
  { unloaded as often as loaded: the handle is no longer one }
  WriteLn(UnloadLibrary(h), ' ', GetProcedureAddress(h, 'cos') = nil);
  none := LoadLibrary('nope.so');
  WriteLn(none, ' ', none = NilHandle);
  { a value the loader never gave finds nothing and unloads nothing }
  bad := 12345;
  WriteLn(GetProcedureAddress(bad, 'cos') = nil, ' ', UnloadLibrary(bad));
end.
