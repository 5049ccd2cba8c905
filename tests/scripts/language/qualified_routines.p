// Routines named through their unit, with and without parentheses: an
// optional parameter left out, a procedure.
uses math;
var x: Double;
begin
  x := math.Random;
  WriteLn(x >= 0, ' ', x < 1);
  WriteLn(chains.Random(10) < 10);
  WriteLn(system.Random < 1);
  chains.Halt;
  WriteLn('not reached');
end.
