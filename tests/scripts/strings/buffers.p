{ Zero-terminated texts: buffers made by StrAlloc and PasStr are freed by
  StrDispose (the sanitizer build checks that nothing leaks). }
uses strings;
var p, q, e: PChar; s: String;
begin
  e := PasStr('');
  WriteLn('PasStr('''') is nil ', e = nil);
  p := PasStr('abc');
  WriteLn('StrLen ', StrLen(p), ' StrPas ', StrPas(p));
  q := StrAlloc(10);
  WriteLn('StrPCopy ', StrPas(StrPCopy(q, 'abc')));
  WriteLn('StrPLCopy ', StrPas(StrPLCopy(q, 'abcdef', 3)), ' ', StrLen(q));
  WriteLn('StrLen(nil) ', StrLen(nil), ' StrPas(nil) [', StrPas(nil), ']');
  StrDispose(p);
  StrDispose(q);
  StrDispose(nil);
  p := PasStr(s); StrDispose(p);
  try
    s := StrPas(PChar(16));
    WriteLn('no error');
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  { A fresh buffer of no bytes (or fewer) still reads as empty text; a nil
    destination raises as any write through nil does. }
  p := StrAlloc(0);
  WriteLn(StrLen(p), ' [', StrPas(p), ']');
  StrDispose(p);
  p := StrAlloc(-1);
  WriteLn(StrLen(p));
  StrDispose(p);
  p := nil;
  try
    StrPCopy(p, 'abc');
    WriteLn('no error');
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  try
    StrPLCopy(p, 'abc', 2);
    WriteLn('no error');
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  WriteLn('done');
end.
