// Natives with one argument in expressions of every kind of argument
// place: Ord of a character of a string (a parameter, a local, a global,
// an element), Length and High, Sqrt (with its errors) and a math routine
// that no inline form has, each result used at once.
uses math;
type
  TRec = record
    name: string;
    values: array of Integer;
  end;
var
  g: string;
  r: TRec;
  words: array of string;
  x: Double;
  e: Extended;
  i, h: Integer;

function Hash(const key: string): Integer;
var
  k: Integer;
begin
  Result := 0;
  for k := 1 to Length(key) do
    Result := (Result * 31 + Ord(key[k])) mod 1000003;
end;

function SumCodes(var s: string): Integer;
var
  k: Integer;
begin
  Result := 0;
  k := 1;
  while k <= Length(s) do
  begin
    Result := Result + Ord(s[k]);
    k := k + 1;
  end;
end;

begin
  g := 'The quick brown fox';
  WriteLn(Hash(g), ' ', Hash(''), ' ', Hash('é'), ' ', SumCodes(g));
  r.name := 'record';
  SetLength(r.values, 5);
  WriteLn(Ord(r.name[1]), ' ', Length(r.name), ' ', High(r.values), ' ', Length(r.values));
  SetLength(words, 3);
  words[0] := 'a'; words[1] := 'bc'; words[2] := #255'z';
  h := 0;
  for i := 0 to High(words) do h := h + Length(words[i]) * 100 + Ord(words[i][1]);
  WriteLn(h);
  x := 2.0;
  WriteLn(FloatToStr(Sqrt(x)), ' ', FloatToStr(Sqrt(16.0)), ' ', FloatToStr(Sqrt(0.0)));
  e := 1.0e4000;
  WriteLn(Sqrt(e) > 1.0e1999);
  WriteLn(FloatToStr(Sin(x)), ' ', FloatToStr(Cos(0.0)));
  x := -1.0;
  try
    WriteLn(Sqrt(x));
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  x := 9.0;
  WriteLn(FloatToStr(Sqrt(x) + Sqrt(Sqrt(x * x))));
end.
