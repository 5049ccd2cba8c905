program in_list_of_call;
{ "x in [a, b]" where x is a field or element of a function's result, the
  function called without parentheses: the same test as with them, or as
  with the result in a variable (a token peeked by a parser, a table). }
type
  TTok = record
    Op: Char;
    N: Integer;
  end;
  TNums = array of Integer;

function Peek: TTok;
begin
  Result.Op := '*';
  Result.N := 3;
end;

function Nums: TNums;
begin
  Result := [3, 4];
end;

var
  t: TTok;
begin
  t := Peek;
  WriteLn(t.Op in ['*', '/'], ' ', Peek().Op in ['*', '/'], ' ', Peek.Op in ['*', '/']);
  WriteLn(Peek.Op in ['+', '-'], ' ', not (Peek.Op in ['+', '-']), ' ', (Peek.Op) in ['/', '*']);
  WriteLn(Peek.N in [1, 3], ' ', Peek.N in [4, 5, 6], ' ', Nums[0] in [1, 3], ' ', Nums[1] in [1, 3]);
  if (Peek.N = 3) and (Peek.Op in ['*', '/']) then WriteLn('term operator');
end.
