{ A character -- a one-character literal, a constant, a variable, a call
  returning one -- is one long, as the string it converts to; the call
  still runs. }
const
  Sep = ',';
  SepLen = Length(Sep);
var
  c: Char;
  n: Int64;
  i: Integer;

function Next: Char;
begin
  WriteLn('called');
  Result := 'x';
end;

begin
  WriteLn(Length('a'), ' ', SepLen, ' ', Length(Sep), ' ', Length(''''));
  c := 'q';
  n := Length(c);
  WriteLn(n);
  i := Length(Next) + 1;
  WriteLn(i);
  WriteLn(Length('ab'), ' ', Length(''));
end.
