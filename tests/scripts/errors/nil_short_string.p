{ A short string reached through a nil pointer is an access violation the
  script can catch, whatever works on it: a record comparison, Delete,
  SetLength, Copy, assignment either way, comparison, concatenation. }
type
  TK = record
    name: string[8];
    v: Double;
  end;
  PK = ^TK;
var
  p, q: PK;
  ps: ^ShortString;
  s: ShortString;
begin
  p := nil;
  New(q);
  try WriteLn(p^ = q^); except WriteLn('1 ', Exception.Message); end;
  ps := nil;
  try Delete(ps^, 1, 2); except WriteLn('2 ', Exception.Message); end;
  try SetLength(ps^, 2); except WriteLn('3 ', Exception.Message); end;
  try WriteLn(Copy(ps^, 1, 2)); except WriteLn('4 ', Exception.Message); end;
  try s := ps^; except WriteLn('5 ', Exception.Message); end;
  s := 'abc';
  try ps^ := s; except WriteLn('6 ', Exception.Message); end;
  try WriteLn(ps^ = s); except WriteLn('7 ', Exception.Message); end;
  try ps^ := ps^ + s; except WriteLn('8 ', Exception.Message); end;
  Dispose(q);
  WriteLn('done');
end.
