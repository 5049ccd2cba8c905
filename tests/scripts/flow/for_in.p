program for_in;
{ for-in over dynamic arrays and strings: the empty ones run no pass. }
type
  TInts = array of Integer;
var
  a: TInts;
  n, k: Integer;
  c: Char;
  s: string;
begin
  n := 0;
  for k in a do n := n + 1;
  WriteLn('empty array: ', n);
  SetLength(a, 3);
  a[0] := 5; a[1] := 7; a[2] := 9;
  for k in a do Write(k, ' ');
  WriteLn;
  for c in 'abc' do WriteLn(c);
  s := '';
  n := 0;
  for c in s do n := n + 1;
  WriteLn('empty string: ', n);
  s := 'xyz';
  for c in s do begin
    if c = 'y' then continue;
    Write(c);
  end;
  WriteLn;
end.
