{ The variable stack's limit is the thread's: a recursion of large frames
  that goes through CustomSort's comparison every 50 levels overflows at
  about the depth a direct recursion does (each call-back counted its
  frames from nothing, so nested sorts could hold gigabytes). }
uses strings;
var
  Lists: array[0..120] of TStringList;
  reached, sorts: Integer;
  viaSort: Boolean;

function Rec(n: Integer): Integer; forward;

function Cmp(List: TStringList; Index1, Index2: Integer): Integer;
begin
  Result := Rec(List.getCount) - List.getCount;
  Result := CompareStr(List.getStrings(Index1), List.getStrings(Index2));
end;

function Rec(n: Integer): Integer;
var
  big: array[0..262143] of Integer;
  L: TStringList;
begin
  big[0] := n; big[262143] := n;
  reached := n;
  if viaSort and (n mod 50 = 49) then
  begin
    sorts := sorts + 1;
    L := Lists[sorts];
    while L.getCount <= n + 1 do L.Add(IntToStr(L.getCount));
    L.CustomSort(@Cmp);
  end
  else
    Rec(n + 1);
  Result := big[0] + big[262143] - n;
end;

function Deepest(throughSorts: Boolean): Integer;
begin
  viaSort := throughSorts;
  reached := 0;
  sorts := 0;
  try
    Rec(0);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  Result := reached;
end;

var
  i, direct, nested: Integer;
begin
  for i := 0 to 120 do Lists[i].Init;
  direct := Deepest(False);
  nested := Deepest(True);
  WriteLn('direct overflow past 200 levels: ', direct > 200);
  WriteLn('through sorts within 8 levels of it: ', (nested - direct <= 8) and (direct - nested <= 8), ', sorts nested: ', sorts);
  for i := 0 to 120 do Lists[i].Free;
end.
