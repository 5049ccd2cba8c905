{ A constant index far past the end, whose offset in bytes does not fit 64
  bits, is refused at run time at the index, like any index out of range;
  the array keeps its elements. }
var
  a: array of Integer;
  b: array of Int64;
  s: string;
begin
  SetLength(a, 3);
  SetLength(b, 2);
  s := 'abc';
  try a[4611686018427387904] := 1; WriteLn('written'); except WriteLn('a write: ', Exception.Message); end;
  try a[High(Int64)] := 1; WriteLn('written'); except WriteLn('a write: ', Exception.Message); end;
  try WriteLn(a[4611686018427387905]); except WriteLn('a read: ', Exception.Message); end;
  try b[2305843009213693952] := 1; WriteLn('written'); except WriteLn('b write: ', Exception.Message); end;
  try WriteLn(b[High(Int64)]); except WriteLn('b read: ', Exception.Message); end;
  try WriteLn(s[High(Int64)]); except WriteLn('s read: ', Exception.Message); end;
  WriteLn(a[0], ' ', a[1], ' ', a[2], ' ', b[0], ' ', b[1], ' ', s);
end.
