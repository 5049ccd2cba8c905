{ Dispose of a nil pointer to a value that holds managed parts fails at the
  call, with its position, as any access through nil does. }
type
  PR = ^TR;
  TR = record
    s: string;
  end;
var
  p: PR;
begin
  p := nil;
  try
    Dispose(p);
  except
    WriteLn(Exception.ClassName, ' at line ', Exception.Line);
  end;
  Dispose(p);
end.
