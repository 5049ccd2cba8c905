program untyped_literal_constants;
{ A constant declared as a bracket literal without a type takes the type
  its elements give: a set of an enumeration's values, an array of
  numbers or strings. }
type
  TDay = (Sat, Sun, Mon, Tue);
const
  Weekend = [Sat, Sun];
  Early = [Sat..Mon];
  Primes = [2, 3, 5, 7];
  Counted = [1..4];
  Names = ['ab', 'cd'];
var
  d: TDay;
  i: Integer;
begin
  for d := Sat to Tue do
    WriteLn(Ord(d), ' ', d in Weekend, ' ', d in Early);
  WriteLn(Length(Primes), ' ', Low(Primes), ' ', High(Primes), ' ', Primes[3]);
  for i := Low(Counted) to High(Counted) do Write(Counted[i], ' ');
  WriteLn;
  WriteLn(Names[0], Names[1]);
end.
