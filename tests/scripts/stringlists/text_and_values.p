program text_and_values;
{ String lists: text with every kind of line break, names and values,
  delimited text, and the bare TStrings base. }
uses strings;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ' (', Ord(Exception.ExceptionType), '): ', Exception.Message);
end;

procedure Show(L: TStringList);
var i: Integer;
begin
  Write('  ', L.getCount, ':');
  for i := 0 to L.getCount - 1 do Write(' [', L.getStrings(i), ']');
  WriteLn;
end;

procedure Bytes(const S: string);
var i: Integer;
begin
  Write('  ');
  for i := 1 to Length(S) do Write(Ord(S[i]), ' ');
  WriteLn;
end;

var
  L, M: TStringList;
  T: TStrings;
begin
  WriteLn('text');
  L.Init; L.Add('a'); L.Add('b');
  Bytes(L.getText);
  L.setText('x'#10'y'#13#10'z'#13); Show(L);
  L.setText('a'#10); Show(L);
  L.setText('a'#10#10'b'); Show(L);
  L.setText(''); Show(L);
  WriteLn('  [', L.getText, ']');

  WriteLn('values');
  L.setText('x=1'#10'y=2');
  WriteLn('  ', L.getValues('y'), ' ', L.getValues('Y'), ' [', L.getValues('z'), ']');
  L.setValues('z', '3'); Show(L);
  L.setValues('x', ''); Show(L);
  WriteLn('  ', L.getNames(0), ' ', L.IndexOfName('z'), ' ', L.getValueFromIndex(1));
  L.setValueFromIndex(1, '4'); Show(L);
  L.Add('plain');
  WriteLn('  [', L.getNames(2), '] [', L.getValueFromIndex(2), ']');
  L.setValues('Y', '5'); Show(L);
  { by index: a line without '=' gets an empty name, an empty value deletes }
  L.setValueFromIndex(2, 'v'); Show(L);
  L.setValueFromIndex(0, ''); Show(L);

  WriteLn('delimited');
  L.Clear; L.Add('a'); L.Add('b c'); L.Add('d,e'); L.Add('f"g'); L.Add('');
  WriteLn('  ', L.getDelimitedText);
  M.Init; M.setDelimitedText(L.getDelimitedText); Show(M);
  WriteLn('  ', M.EqualsStrings(L));
  M.Clear; M.setDelimiter(';'); M.Add('a'); M.Add('b'); WriteLn('  ', M.getDelimitedText, ' ', M.getDelimiter);
  M.setDelimiter(',');
  M.setDelimitedText(''); Show(M);
  M.setDelimitedText('a,'); Show(M);
  M.setDelimitedText('x, y'); Show(M);
  M.setDelimitedText('"a""b",c'); Show(M);
  { a quote inside an item is one of its characters }
  M.setDelimitedText('1,3/4" pipe,steel,45'); Show(M);
  M.setDelimitedText('title=The "Best" one, "q"'); Show(M);

  WriteLn('indexes');
  try L.getStrings(99); except Report; end;
  try L.getStrings(-1); except Report; end;
  try L.Delete(-1); except Report; end;
  try L.setObjects(5, nil); except Report; end;
  try L.Insert(6, 'x'); except Report; end;
  L.Insert(5, 'end'); WriteLn('  ', L.getStrings(5));

  WriteLn('bare TStrings');
  T.Init;
  try T.getCount; except Report; end;
  try T.Add('x'); except Report; end;
  try T.getText; except Report; end;
  try T.Clear; except Report; end;
  WriteLn('  ', T.getDelimiter);
  M.Clear; M.Add('q'); T.Free;
  WriteLn('  ', M.getCount);
  L.Free; M.Free;
end.
