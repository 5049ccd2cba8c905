program delimited_round_trip;
{ Setting DelimitedText to what getting it gave restores the lines, for
  lines with quotes, blanks, delimiters and line breaks in them and for
  every kind of delimiter.  A delimiter that is the double quote itself
  leaves nothing to quote with: the lines are joined as they are and split
  at every quote, so lines without a quote come back, empty ones too. }
uses strings;

var
  L, M: TStringList;

procedure Trip(const Items: array of string; D: Char);
var k: Integer;
begin
  L.Clear;
  L.setDelimiter(D); M.setDelimiter(D);
  for k := 0 to High(Items) do L.Add(Items[k]);
  M.setDelimitedText(L.getDelimitedText);
  Write('  ', D, ' {', L.getDelimitedText, '} ', M.EqualsStrings(L), ' ', M.getCount, ':');
  for k := 0 to M.getCount - 1 do Write(' [', M.getStrings(k), ']');
  WriteLn;
end;

begin
  L.Init; M.Init;
  WriteLn('quotes in lines');
  Trip(['a"b', 'c'], ',');
  Trip(['"', ''], ',');
  Trip(['', '"'], ',');
  Trip(['"a"', 'b'], ',');
  Trip(['x y', '"q"'], #9);
  Trip([' "a', 'x'], ' ');
  WriteLn('other lines');
  Trip(['a', ''], ' ');
  Trip([''], ',');
  Trip(['a'#13#10'b', 'c'], ';');
  Trip(['a=1', 'b'], '=');
  WriteLn('the quote as delimiter');
  Trip(['a', 'b'], '"');
  Trip(['', 'x'], '"');
  Trip(['x', '', 'y', ''], '"');
  Trip(['a b', 'c,d'], '"');
  M.setDelimitedText('"x"y'); Write('  ', M.getCount, ':');
  WriteLn(' [', M.getStrings(0), '] [', M.getStrings(1), '] [', M.getStrings(2), ']');
  L.Free; M.Free;
end.
