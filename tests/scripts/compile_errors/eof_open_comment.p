program eof_open_comment;
begin
  WriteLn(1);
{ a comment never closed
end.
