// The same through operators, which ask each call for its type with and
// without the operand's type expected.
var
  x: Integer;
begin
  x := (1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord((1 + Ord(Odd(3)))))))))))))))))))))))))))));
  WriteLn(x);
end.
