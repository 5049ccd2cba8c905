program set_of_char_name;
{ A set of characters is named with its bounds' codes where they are not
  printable: the message holds no control bytes. }
type
  TBytes = set of Byte;
  TChars = set of Char;
var
  b: TBytes;
  c: TChars;
begin
  c := [];
  b := c;
end.
