program goto_into_routine;
{ A Goto may not land in a routine that is not running it: its body would
  run without the routine's frame.  Into a routine's body through a
  label, or at its start through a routine variable, is an invalid jump
  that a handler can catch; a Goto inside a routine is fine. }
label inside;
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
  WriteLn('done');
end.
