program directive_output;
{ Directives that write at compile time go to standard output, in order
  with what the program itself writes later. }
{$NOTE first note}
{$INFO 'quoted info'}
var
  x: Integer;
begin
  {$NOTE inside the block}
  x := 2;
  WriteLn('run: ', x);
  {$U show}
end.
