{ C-style number conversions, memory blocks and rand. }
uses stdlib, math, strings;
var
  p: Pointer; t: String; n: Integer; ok: Boolean; a1, a2: String; r: Smallint;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName);
end;

begin
  WriteLn('atof(1.5) ', atof('1.5'));
  try atof('x') except Report('atof(x)') end;
  WriteLn('atoi(-32768) ', atoi('-32768'));
  try atoi('40000') except Report('atoi(40000)') end;
  try atoi('x') except Report('atoi(x)') end;
  WriteLn('atol(2147483647) ', atol('2147483647'));
  try atol('2147483648') except Report('atol(2147483648)') end;
  { blanks before the number, and around a real one, as StrToInt and StrToFloat read them }
  WriteLn('blanks ', atoi(' 42'), ' ', atoi(#9'-7'), ' ', atol('  123'), ' ', atof(' 1.5 '));
  try atoi('4 2') except Report('atoi(4 2)') end;
  try atol('42 ') except Report('atol(42 )') end;
  p := calloc(4, 4); SetLength(t, 16); Move(p^, t[1], 16);
  WriteLn('calloc(4, 4) zeroed ', t = StringOfChar(#0, 16));
  free(p);
  try calloc(-1, 4) except Report('calloc(-1, 4)') end;
  try malloc(-1) except Report('malloc(-1)') end;
  p := malloc(10); t := #0#1#2#3#4#5#6#7#8#9; Move(t[1], p^, 10);
  p := realloc(p, 20); t := StringOfChar('x', 10); Move(p^, t[1], 10);
  WriteLn('realloc keeps ', t = #0#1#2#3#4#5#6#7#8#9);
  free(p);
  free(nil);
  GetMem(p, 8); free(p);
  p := malloc(8); FreeMem(p);
  p := realloc(nil, 4); free(p);
  WriteLn('free(nil), GetMem/free, malloc/FreeMem done');
  ok := True;
  for n := 1 to 100000 do
  begin
    r := rand;
    if (r < 0) or (r > 32767) then ok := False;
  end;
  WriteLn('rand in 0..32767 ', ok);
  RandSeed := 5; a1 := ''; for n := 1 to 10 do a1 := a1 + IntToStr(rand) + ' ';
  RandSeed := 5; a2 := ''; for n := 1 to 10 do a2 := a2 + IntToStr(rand) + ' ';
  WriteLn('same sequence after RandSeed ', a1 = a2);
end.
