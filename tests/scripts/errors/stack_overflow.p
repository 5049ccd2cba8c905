// A routine that calls itself without end stops at the machine's call
// depth limit with a run-time error at the call.
var
  n: Int32;

function Down(s: string): Int32;
begin
  Inc(n);
  Result := Down(s) + 1;
end;

begin
  WriteLn('start');
  WriteLn(Down(''));
  WriteLn('no');
end.
