program halt_wide;
{ A Halt code beyond 8 bits ends with 255: Halt(256) must not end as success. }
begin
  WriteLn('stopping');
  Halt(256);
end.
