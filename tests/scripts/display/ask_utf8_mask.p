// The UTF-8 question routine with a mask: the mask is written in UTF-8 and
// the backspaces after it, which take the cursor back to its first place,
// as they are (byte-exact output).
uses crt;
begin
  WriteLn('[', AskUTF8('Pin', '****', False, 30), ']');
  WriteLn('[', AskUTF8(#130, '___', False, 30), ']');
end.
