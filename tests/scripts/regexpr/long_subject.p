{ A repeated group over a long subject (a file of 150 KB) matches: the
  limits on a match's depth and memory are not reached by ordinary patterns. }
uses expressions, strings;
var R: TRegExpr; S: String; I: Integer;
begin
  R.Init;
  S := '';
  for I := 1 to 6000 do S := S + 'line number ' + IntToStr(I) + ' of text'#10;
  S := '<body>' + S + '</body>';
  R.setExpression('<body>((.|\n)*)</body>');
  try WriteLn(R.Exec(S), ' ', R.getMatchLen(1)); except WriteLn('E: ', Exception.Message); end;
  R.setExpression('(a|b)*');
  try WriteLn(R.Exec(StringOfChar('a', 64000))); except WriteLn('E: ', Exception.Message); end;
  R.Free;
end.
