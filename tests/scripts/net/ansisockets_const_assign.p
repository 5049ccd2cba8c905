program ansisockets_const_assign;
uses ansisockets;
begin
  WhiteFG := 'x';
end.
