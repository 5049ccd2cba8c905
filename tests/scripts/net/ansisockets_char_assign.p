program ansisockets_char_assign;
uses ansisockets;
begin
  BEL := 'x';
end.
