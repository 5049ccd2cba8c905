program call_hot_frames;
{ Routines called many times in a loop: strings and dynamic arrays among
  their locals are fresh at every call and released at every return, an
  exception raised in a callee is taken by its caller at the raising line,
  and routines of different frames called in turn each get their own. }
var
  i, caught, lastLine, total: Integer;
  lastMessage: string;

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

function Kept(a, b: Integer): Integer;
var
  k, m: Integer;
begin
  k := a;
  m := b;
  Result := k * m;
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
end.
