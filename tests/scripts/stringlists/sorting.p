program sorting;
{ Sorted lists, duplicates, case, Find and IndexOf, and the operations a
  sorted list refuses. }
uses strings;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Show(L: TStringList);
var i: Integer;
begin
  Write('  ', L.getCount, ':');
  for i := 0 to L.getCount - 1 do Write(' ', L.getStrings(i));
  WriteLn;
end;

var
  L: TStringList;
  i: Integer;
begin
  L.Init;
  WriteLn('new: ', L.getSorted, ' ', L.getCaseSensitive, ' ', L.getAllowDuplicates, ' ', L.getOwnsObjects,
    ' ', L.getDelimiter);
  L.setSorted(True); L.Add('b'); L.Add('a'); Show(L);
  WriteLn('  ', L.Add('b'), ' ', L.getCount, ' ', L.Add('B'), ' ', L.getCount);
  L.setAllowDuplicates(True); L.Add('b'); WriteLn('  ', L.getCount, ' ', L.getAllowDuplicates);
  L.setAllowDuplicates(False); WriteLn('  ', L.Add('a'), ' ', L.getCount, ' ', L.getAllowDuplicates);
  WriteLn('  ', L.Find('b', i), ' ', L.getStrings(i));
  WriteLn('  ', L.Find('c', i), ' ', i);
  WriteLn('  ', L.Find('0', i), ' ', i);
  WriteLn('  ', L.IndexOf('B'), ' ', L.IndexOf('x'));
  try L.Insert(0, 'z'); except Report; end;
  try L.setStrings(0, 'z'); except Report; end;
  try L.Exchange(0, 1); except Report; end;
  try L.Move(0, 1); except Report; end;
  Show(L);

  WriteLn('case');
  L.Free; L.Init; L.Add('abc');
  WriteLn('  ', L.IndexOf('ABC'));
  L.setCaseSensitive(True);
  WriteLn('  ', L.IndexOf('ABC'), ' ', L.IndexOf('abc'));
  L.Clear; L.setCaseSensitive(False);
  L.Add('b'); L.Add('C'); L.Add('a');
  L.Sort; Show(L);
  L.setCaseSensitive(True); L.Sort; Show(L);
  L.setCaseSensitive(False); L.setSorted(True); Show(L);
  L.setCaseSensitive(True); Show(L);
  L.setSorted(False);
  L.Add('0'); L.Exchange(0, 3); L.Move(1, 2); Show(L);

  WriteLn('many lines');
  L.Clear; L.setSorted(False);
  for i := 1 to 500 do L.Add(Chr(Ord('a') + (i * 7) mod 26) + Chr(Ord('a') + (i * 13) mod 26));
  L.setSorted(True);
  i := 1;
  while (i < L.getCount) and (L.getStrings(i - 1) <= L.getStrings(i)) do i := i + 1;
  WriteLn('  ', L.getCount, ' ', i = L.getCount);
  L.Free;
end.
