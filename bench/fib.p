program fib;
{ Recursive Fibonacci: function calls and integer arithmetic. }

function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

begin
  WriteLn(IntToStr(Fib(30)));
end.
