program utf_empty_match;
{ After an empty match the search goes on one character further: in UTF-8
  mode that is a whole character, however many bytes it takes. }
uses expressions, strings;
var
  R: TRegExpr;
  L: TStringList;
  i: Integer;
begin
  R.Init;
  R.setExpression('(*UTF)\s*');
  WriteLn(R.Replace('né a', '_', False));
  R.setExpression('(*UTF)x*');
  if R.Exec('éb€') then
    repeat
      Write(R.getMatchPos(0), '/', R.getMatchLen(0), ' ');
    until not R.ExecNext;
  WriteLn;
  L.Init;
  R.setExpression('(*UTF)(?=ü)|,');
  R.Split('aüb,ü', L);
  for i := 0 to L.getCount - 1 do
    Write('[', L.getStrings(i), ']');
  WriteLn;
  { without UTF-8 mode a character is a byte }
  R.setExpression('x*');
  WriteLn(R.Replace('é', '_', False));
  L.Free;
  R.Free;
end.
