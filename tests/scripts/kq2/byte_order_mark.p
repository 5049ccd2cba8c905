program byte_order_mark; { saved with a UTF-8 byte order mark, as some editors do }
begin
  WriteLn('runs');
end.
