var
  i, n: Int32;
begin
  for i := 1 to 5 do
    if i mod 2 = 0 then Write(i, ' even ') else Write(i, ' odd ');
  WriteLn('');
  n := 0;
  i := 10;
  while i > 0 do
  begin
    n := n + i;
    i := i - 3;
  end;
  WriteLn(n, ' ', i);
  for i := 3 downto 1 do Write(i, ',');
  WriteLn('');
  i := 1;
  repeat
    i := i + 4;
  until i > 10;
  WriteLn(i);
  for i := 0 to 8 do
    case i of
      1: WriteLn(i, ' one');
      3..5: WriteLn(i, ' three to five');
      7: WriteLn(i, ' seven');
    else
      WriteLn(i, ' other');
    end;
end.
