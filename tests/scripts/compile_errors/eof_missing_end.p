program eof_missing_end;
{ The file ends before the block does: the error names the end of the
  file as its place. }
var i: Integer;
begin
  i := 1;
  WriteLn(i);
