program include_folder;
{ A folder named in an include is no file to read: refused at the directive. }
{$include .}
begin
  WriteLn('not reached');
end.
