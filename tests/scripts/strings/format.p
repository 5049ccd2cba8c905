{ Format and PrintF: each case prints the call and its result in brackets. }
uses strings;
var s: String; i: Integer;

procedure Show(const Call, Value: String);
begin
  WriteLn(Call, ' = [', Value, ']');
end;

procedure Fails(const Call: String);
begin
  WriteLn(Call, ' raises ', Exception.ClassName, ': ', Exception.Message);
end;

begin
  Show('%d items', Format('%d items', [3]));
  Show('%i %u %o', Format('%i %u %o', [1, 2, 8]));
  Show('100%% of %d', Format('100%% of %d', [7, 9]));
  Show('100%%', Format('100%%'));
  Show('%*d', Format('%*d', [5, 42]));
  Show('%5.2f', Format('%5.2f', [3.14159]));
  Show('%-5d|', Format('%-5d|', [42]));
  Show('%c', Format('%c', ['xyz']));
  Show('%s %x', Format('%s %x', ['hex', 255]));
  Show('a\tb\q', Format('a\tb\q'));
  Show('\e[0m', StrToHex(Format('\e[0m')));
  Show('a\', Format('a\'));
  Show('\"\''\\\n', StrToHex(Format('\"\''\\\n')));
  Show('x@y', Format('x@y'));
  Show('x@', Format('x@'));
  Show('@yyyy-mm-dd@', Format('@yyyy-mm-dd@', [0]));
  Show('@hh:nn@ %d', Format('@hh:nn@ %d', [3600, 5]));
  s := '';
  for i := 1 to 300 do s := s + Chr(Ord('a') + i mod 26);
  Show('%s of 300 characters, length', IntToStr(Length(Format('%s', [s]))));
  WriteLn('all kept: ', Format('%s', [s]) = s);
  try Format('%n', [1]); WriteLn('no error'); except Fails('%n'); end;
  try Format('%d %d', [1]); WriteLn('no error'); except Fails('%d %d with one argument'); end;
  try Format('%d'); WriteLn('no error'); except Fails('%d with none'); end;
  try Format('@yyyy@'); WriteLn('no error'); except Fails('@yyyy@ with none'); end;
  Show('after the errors', Format('%d', [1]));
  Write('PrintF: ');
  PrintF('a%db', [1]);
  Write('|');
  PrintF('%s\n', ['line end']);
  WriteLn('done');
end.
