// Storage no address space holds is refused at its declaration.
var a: array[0..9223372036854775806] of Byte;
begin
  WriteLn(SizeOf(a));
end.
