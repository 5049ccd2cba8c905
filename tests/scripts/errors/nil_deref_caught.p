type
  PInt32 = ^Int32;
var
  p: PInt32;
  i: Int32;

procedure Store(q: PInt32; v: Int32);
begin
  q^ := v;
end;

begin
  p := nil;
  try
    WriteLn(p^);
    WriteLn('no');
  except
    WriteLn(Exception.ClassName);
    WriteLn(Exception.Message);
  end;
  // A write through a wild pointer, raised inside a called routine and
  // caught by the caller; the run goes on and works as before.
  for i := 1 to 3 do
    try
      Store(PInt32(Pointer(16)), i);
    except
      WriteLn(i, ' ', Exception.ClassName, ' ', Exception.Line);
    end;
  New(p);
  Store(p, 42);
  WriteLn(p^);
  Dispose(p);
  WriteLn('after');
end.
