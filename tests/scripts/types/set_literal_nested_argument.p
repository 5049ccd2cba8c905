{ A set expression whose parenthesised right operand starts with a bracket
  literal, given its set type only by a parameter or a cast, compiles as it
  does when assigned: the inner literals wait for that type too. }
type
  TBS = set of Byte;
var
  i: Integer;
  c: Char;
  t: TBS;

procedure ShowB(s: TBS);
begin
  WriteLn(s);
end;

procedure ShowC(s: set of Char);
begin
  WriteLn(s);
end;

begin
  i := 5;
  c := 'c';
  ShowB([i] - ([33] - [i]));
  ShowB([i] + ([33] + [i]));
  ShowB([i] - ([33] + [i, 7]));
  ShowB([5] - ([33] - [5]));
  ShowB([i] + ([7] + ([33] - [i])));
  ShowC(['a', c] - (['b'] - [c]));
  WriteLn(TBS([i] + ([33] * [i])));
  t := [i] - ([33] - [i]);
  WriteLn(t);
end.
