program string_index_hot;
{ Characters of strings read and written in loops long enough for the
  machine's quick paths, then at the edges: the first and last character,
  character 0 and one past the end, an empty string, an Int64 index beyond
  32 bits, a string that grows while it is read.  The values and the range
  errors (message, line and column) are those of any single access. }
var
  s: string;
  u: UnicodeString;
  k: Integer;

procedure Show;
begin
  WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line, ', column ',
    Exception.Column);
end;

{ A global string, a local Int32 index. }
function Count(c: Char; first, last: Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := first to last do
    if s[i] = c then
      Result := Result + 1;
end;

{ A local UnicodeString, a local Int64 index. }
function Sum(text: UnicodeString; first, last: Int64): Int64;
var
  t: UnicodeString;
  i: Int64;
begin
  t := text;
  Result := 0;
  i := first;
  while i <= last do
  begin
    Result := Result + Ord(t[i]);
    i := i + 1;
  end;
end;

{ Each character replaced in place (the string is made unique first). }
function Upper(text: string): string;
var
  i: Integer;
begin
  Result := text;
  for i := 1 to Length(Result) do
    if (Result[i] >= 'a') and (Result[i] <= 'z') then
      Result[i] := Chr(Ord(Result[i]) - 32);
end;

{ The string grows by one character before each read past its old end. }
function Grow(count: Integer): Integer;
var
  t: string;
  i: Integer;
begin
  t := 'x';
  Result := 0;
  for i := 2 to count do
  begin
    t := t + Chr(97 + i mod 26);
    Result := Result + Ord(t[i]) - 96;
  end;
end;

begin
  s := '';
  for k := 1 to 5000 do
    s := s + Chr(97 + k mod 26);
  u := s;
  WriteLn(Count('a', 1, Length(s)), ' ', Count('z', Length(s), Length(s)), ' ', s[1], s[Length(s)]);
  try
    WriteLn(Count('a', 0, 10));
  except
    Show;
  end;
  try
    WriteLn(Count('a', 1, Length(s) + 1));
  except
    Show;
  end;
  WriteLn(Sum(u, 1, 5000), ' ', Sum(u, 5000, 5000));
  try
    { 2^32 + 1: taken as 1 in 32 bits, it would be in range }
    WriteLn(Sum(u, 4294967297, 4294967297));
  except
    Show;
  end;
  try
    WriteLn(Sum('', 1, 1));
  except
    Show;
  end;
  WriteLn(Copy(Upper(s), 1, 30), ' ', Copy(s, 1, 5));
  WriteLn(Grow(4000));
  s := '';
  try
    WriteLn(Count('a', 1, 1));
  except
    Show;
  end;
end.
