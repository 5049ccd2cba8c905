program sieve;
{ Sieve of Eratosthenes: the primes up to 2,000,000, computed three times. }
var
  composite: array of Boolean;
  run, count: Integer;

function Sieve(limit: Integer): Integer;
var
  i, count: Integer;
  j: Int64;  { i * i passes the 32-bit range once i exceeds 46340 }
begin
  SetLength(composite, 0);
  SetLength(composite, limit + 1);
  count := 0;
  i := 2;
  while i <= limit do
  begin
    if not composite[i] then
    begin
      count := count + 1;
      j := Int64(i) * i;
      while j <= limit do
      begin
        composite[j] := True;
        j := j + i;
      end;
    end;
    i := i + 1;
  end;
  Result := count;
end;

begin
  count := 0;
  for run := 1 to 3 do
    count := Sieve(2000000);
  WriteLn(IntToStr(count));
end.
