{ A search that finds nothing is over at once: its handle answers as a
  closed one, FindClose on it does nothing, and it never reaches a search
  made after it.  The usual "if FindFirst(...) = 0 then ... FindClose" idiom
  over a missing pattern, repeated, leaves every later search as it was. }
uses environment;
var
  H, H2: SearchRec;
  I, C: Longint;

function CountFiles(const Pattern: String): Longint;
var S: SearchRec;
begin
  Result := 0;
  if FindFirst(Pattern, faAnyFile, S) = 0 then
  begin
    repeat
      Inc(Result)
    until FindNext(S) <> 0;
    FindClose(S);
  end;
end;

begin
  WriteLn('none ', FindFirst('fx/*.none', faAnyFile, H), ' next ', FindNext(H), ' name [', SearchRecName(H),
    '] size ', SearchRecSize(H), ' time ', SearchRecTime(H), ' attr ', SearchRecAttr(H));
  WriteLn('first ', FindFirst('fx/*.txt', faAnyFile, H2), ' ', SearchRecName(H2), ' ', SearchRecSize(H2));
  FindClose(H);
  FindClose(H);
  WriteLn('next ', FindNext(H2), ' ', SearchRecName(H2), ' ', SearchRecSize(H2), ' then ', FindNext(H2));
  FindClose(H2);
  WriteLn('missing folder ', FindFirst('nofolder/*', faAnyFile, H), ' next ', FindNext(H));
  FindClose(H);
  C := 0;
  for I := 1 to 2000 do
    C := C + CountFiles('fx/*.none') + CountFiles('fx/*.txt');
  WriteLn('counted ', C);
end.
