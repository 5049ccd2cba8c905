program copy_char_start;
{ A character is no start index for Copy, as it is none for Delete. }
var
  t: string;
begin
  t := 'abcdef';
  WriteLn(Copy(t, 'b', 2));
end.
