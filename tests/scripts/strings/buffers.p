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
  WriteLn('done');
end.
