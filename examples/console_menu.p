program console_menu;
{ A console menu: reads a choice per line from standard input until "q"
  (or the end of the input) and keeps a running total.  ReadLn is the
  console's line input: it echoes what it reads (also from a pipe) and
  keeps at most 80 characters unless told otherwise (ReadLn(200)). }
uses strings;
var
  choice, amount: string;
  total: Integer;
  done: Boolean;

procedure ShowMenu;
begin
  WriteLn('1) add   2) subtract   3) show total   q) quit');
  Write('> ');
end;

begin
  total := 0;
  done := False;
  repeat
    ShowMenu;
    choice := Trim(ReadLn);
    if choice = '1' then
    begin
      Write('amount? ');
      amount := ReadLn;
      total := total + StrToIntDef(amount, 0);
    end
    else if choice = '2' then
    begin
      Write('amount? ');
      amount := ReadLn;
      total := total - StrToIntDef(amount, 0);
    end
    else if choice = '3' then
      WriteLn('total: ', total)
    else if (choice = 'q') or (choice = '') then
      done := True
    else
      WriteLn('no such choice: ', choice);
  until done;
  WriteLn('bye, total ', total);
end.
