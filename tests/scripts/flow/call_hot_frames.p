program call_hot_frames;
{ Routines called many times in a loop: strings and dynamic arrays among
  their locals are fresh at every call and released at every return, an
  exception raised in a callee is taken by its caller at the raising line,
  routines of different frames called in turn each get their own, and
  routines called from a finally part while an exit, a break or an
  exception is under way return to it, and it goes on. }
var
  i, caught, lastLine, total, guards: Integer;
  lastMessage, lastWord: string;

function Joined(n: Integer): Integer;
var
  s: string;
  a: array of Integer;
  k: Integer;
begin
  Result := Length(s) + Length(a);
  s := IntToStr(n) + '-' + IntToStr(n * 2);
  SetLength(a, n mod 7 + 1);
  for k := 0 to High(a) do
    a[k] := n + k;
  Result := Result + Length(s) + a[High(a)] - n;
end;

function Check(n: Integer): Integer;
begin
  if n mod 1000 = 999 then
    raise 'bad ' + IntToStr(n);
  Result := 1;
end;

function NoLocals(n: Integer): Integer;
begin
  Result := n + 1;
end;

function Cleared(n: Integer): Integer;
var
  t: string;
begin
  Result := Length(t) + n;
  t := 'x';
end;

function Tag(n: Integer): string;
begin
  Result := 'w' + IntToStr(n mod 97);
end;

function Kept(a, b: Integer): Integer;
var
  k, m: Integer;
begin
  k := a;
  m := b;
  Result := k * m;
end;

{ Its body comes after its callers' (a routine's handlers lie after the
  routines before it). }
function Guarded(n: Integer): Integer; forward;

function ExitThroughFinally(n: Integer): Integer;
begin
  Result := 0;
  try
    if n mod 2 = 0 then
      Exit(n);
    Result := -n;
  finally
    Result := Result + Kept(n mod 10, 100) + Length(Tag(n)) + Guarded(n mod 3);
  end;
  Result := Result + 1000;
end;

function BreakThroughFinally(n: Integer): Integer;
var
  k: Integer;
begin
  Result := 0;
  for k := 1 to 6 do
    try
      if k = n mod 5 + 1 then
        Break;
      Result := Result + k;
    finally
      Result := Result + Cleared(k) * 10 + Guarded(k);
    end;
end;

function RaiseThroughFinally(n: Integer): Integer;
begin
  Result := 0;
  try
    Result := Check(n);
  finally
    lastWord := Tag(n);
    Result := NoLocals(Result) + Guarded(0);
  end;
end;

function Guarded(n: Integer): Integer;
begin
  try
    Result := n * 2;
  finally
    Inc(guards);
  end;
end;

begin
  total := 0;
  for i := 0 to 199999 do
    total := total + Joined(i);
  WriteLn('joined ', total);
  caught := 0;
  total := 0;
  for i := 0 to 9999 do
    try
      total := total + Check(i);
    except
      Inc(caught);
      lastMessage := Exception.Message;
      lastLine := Exception.Line;
    end;
  WriteLn('checked ', total, ' caught ', caught, ' last ', lastMessage, ' at line ', lastLine);
  total := 0;
  for i := 0 to 19999 do
    total := total + NoLocals(i) + Cleared(i) + Kept(i mod 10, 3);
  WriteLn('mixed ', total);
  total := 0;
  guards := 0;
  for i := 0 to 19999 do
    total := total + ExitThroughFinally(i) + BreakThroughFinally(i);
  WriteLn('finally parts ', total, ' guarded ', guards);
  caught := 0;
  total := 0;
  for i := 0 to 9999 do
    try
      total := total + RaiseThroughFinally(i);
    except
      Inc(caught);
      lastMessage := Exception.Message;
      lastLine := Exception.Line;
    end;
  WriteLn('raised through ', total, ' caught ', caught, ' last ', lastMessage, ' at line ', lastLine, ' ', lastWord,
    ' guarded ', guards);
end.
