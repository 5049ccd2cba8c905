{ Format's common directives (%d, %i, %u, %s with a width, left or right)
  over every integer kind and over strings, beside the directives and
  arguments that take the long way, and the errors of either. }
uses strings;
var
  b: Byte; si: ShortInt; sm: SmallInt; w: Word; lw: LongWord; i: Integer;
  big, small: Int64; s, longtext, utf: String; ws: WideString; v: Variant;
  k: Integer;

procedure Show(const Call, Value: String);
begin
  WriteLn(Call, ' = [', Value, ']');
end;

procedure Fails(const Call: String);
begin
  WriteLn(Call, ' raises ', Exception.ClassName, ': ', Exception.Message);
end;

begin
  b := 255; si := -128; sm := -32768; w := 65535; lw := 4000000000; i := -2147483647 - 1;
  big := 9223372036854775807; small := -9223372036854775807 - 1;
  Show('kinds', Format('%d|%d|%d|%d|%d|%d', [b, si, sm, w, lw, i]));
  Show('Int64 ends', Format('%d %d %i %u', [big, small, big, small]));
  Show('i u of negatives', Format('%i %u %d', [-5, -6, 0]));
  Show('widths', Format('[%0d][%1d][%3d][%5d][%-5d][%-d][%-1d]', [12, 12, 12, -12, -12, 12, 12]));
  WriteLn('wide widths: ', Format('[%20d][%-20d][%999999d]', [big, small, 0]) = '[' + ' ' + IntToStr(big) + '][' + IntToStr(small) + '][' + StringOfChar(' ', 999998) + '0]');
  Show('seven width digits', IntToStr(Length(Format('%1000000d', [7]))));
  Show('strings', Format('[%s][%5s][%-5s][%1s][%-s]', ['abc', 'abc', 'abc', 'abc', 'x']));
  s := '';
  Show('empty strings', Format('[%s][%3s][%-3s]', [s, s, '']));
  longtext := StringOfChar('x', 300);
  Show('300 characters', IntToStr(Length(Format('%s', [longtext]))) + ' ' + IntToStr(Length(Format('%400s', [longtext]))) + ' ' + IntToStr(Length(Format('%-256s|', [longtext]))));
  utf := '';
  for k := 1 to 130 do utf := utf + 'é';
  Show('whole characters', IntToStr(Length(Format('%s', [utf]))) + ' ' + IntToStr(Length(utf)));
  ws := 'wide';
  Show('a WideString', Format('[%6s][%-6s]', [ws, ws]));
  v := 42;
  Show('a Variant', Format('%d %s', [v, 'and text']));
  v := 'text in a Variant';
  Show('a Variant string', Format('[%20s][%-5s]', [v, v]));
  v := big;
  Show('a Variant Int64', Format('%d', [v]));
  v := 2.5;
  try Format('%d', [v]); WriteLn('no error'); except Fails('%d of a Variant Double'); end;
  Show('mixed with reals', Format('%d %.2f %s %5d', [1, 2.5, 'x', 3]));
  Show('mixed with a boolean', Format('%s %d', ['b', 7, True]));
  Show('letters that take the long way', Format('%x %c %5.1f %e %g %m', [255, 'chars', 1.25, 1000.0, 0.5, 3.0]));
  try Format('%D %S', [1, 'z']); WriteLn('no error'); except Fails('upper-case letters'); end;
  Show('star', Format('%*d|%-*d|', [4, 9, 3, 1]));
  try Format('%1:d %0:s', ['a', 2]); WriteLn('no error'); except Fails('an index'); end;
  Show('percent signs', Format('%% %d %%', [1, 2, 3]));
  Show('escapes around', Format('\t%d\n%s', [1, 'x']));
  Show('a precision', Format('%.3d %.2s %5.3d', [7, 'abcdef', 8]));
  Show('appended in a loop', Format('%d=%4d;%s', [12, 12 * 37 mod 1000, IntToStr(12 * 7)]));
  try Format('%d', ['text']); WriteLn('no error'); except Fails('%d of a string'); end;
  try Format('%s', [12]); WriteLn('no error'); except Fails('%s of an integer'); end;
  try Format('%d', [True]); WriteLn('no error'); except Fails('%d of a boolean'); end;
  try Format('%d %5d', [1]); WriteLn('no error'); except Fails('%5d with no argument left'); end;
  try Format('%-5s %s', ['a']); WriteLn('no error'); except Fails('%s with no argument left'); end;
  try Format('%d %-3q', [1, 2]); WriteLn('no error'); except Fails('an unknown letter'); end;
  Show('after the errors', Format('%3d|%-3s|', [1, 'a']));
end.
