program text_files;
{ Text files with the system library, and the same lines through a string
  list: write, append, read back line by line, sort and save. }
uses strings;

var
  t: TextFile;
  line: string;
  n: Integer;
  L: TStringList;
begin
  AssignText(t, 'shopping.txt');
  Rewrite(t);
  WriteLnText(t, 'pears');
  WriteLnText(t, 'apples');
  CloseText(t);

  AssignText(t, 'shopping.txt');
  Append(t);
  WriteLnText(t, 'figs');
  CloseText(t);

  AssignText(t, 'shopping.txt');
  Reset(t);
  n := 0;
  while not EndOfText(t) do
  begin
    line := ReadLnText(t);
    Inc(n);
    WriteLn(n, ': ', line);
  end;
  CloseText(t);

  L.Init;
  try
    L.LoadFromFile('shopping.txt');
    L.Sort;
    L.Add('(' + IntToStr(L.getCount) + ' items)');
    L.SaveToFile('sorted.txt');
    L.setDelimiter(',');
    WriteLn('sorted: ', L.getDelimitedText);
  finally
    L.Free;
  end;
end.
