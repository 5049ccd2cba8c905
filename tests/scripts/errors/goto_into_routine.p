program goto_into_routine;
{ A Goto may not land in a routine that is not running it: its body would
  run without the routine's frame.  Into a routine's body through a
  label, or at its start through a routine variable, is an invalid jump
  that a handler can catch; a Goto inside a routine is fine.  Nor may it
  leave the routine that runs it (the frame would stay open), also not
  from a routine that the library calls back. }
uses strings;
label inside, outside;
type
  TP = procedure(n: Integer);
var
  f: TP;

procedure P(n: Integer);
var
  s: array[1..200] of string;
  i: Integer;
begin
  if n = 2 then
    goto inside;
  if n = 1 then Exit;
  WriteLn('not reached');
inside:
  for i := 1 to 200 do s[i] := IntToStr(i);
  WriteLn('P ', s[200]);
end;

procedure Leave;
var
  s: string;
begin
  s := 'local ' + IntToStr(3);
  goto outside;
end;

function Escaping(List: TStringList; Index1, Index2: Integer): Integer;
begin
  Result := Index1 - Index2;
  if List.getCount > 0 then goto outside;
end;

var
  L: TStringList;
begin
  P(2);
  WriteLn('within P: fine');
  try
    goto inside;
  except
    WriteLn('into the body: ', Exception.Message);
  end;
  f := @P;
  try
    goto @f;
  except
    WriteLn('to the start: ', Exception.Message);
  end;
  try
    Leave;
  except
    WriteLn('out of a routine: ', Exception.Message, ' at ', Exception.Line);
  end;
  L.Init;
  L.Add('b');
  L.Add('a');
  try
    L.CustomSort(@Escaping);
  except
    WriteLn('out of a routine called back: ', Exception.Message, ' at ', Exception.Line);
  end;
  WriteLn(L.getCount, ' ', L.getStrings(0));
  L.Free;
outside:
  WriteLn('done');
end.
