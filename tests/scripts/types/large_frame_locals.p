program large_frame_locals;
{ Routines whose locals fill a whole block of the variable stack, with the
  counters of their finalization loops on top: the frame opens with room
  for those counters too. }
type
  TBytes = array[0..4095] of Byte;
  TNames = array[0..511] of string;

procedure Bytes(n: Integer);
var
  b: TBytes;
begin
  b[0] := n;
  b[4095] := n;
  if b[0] + b[4095] <> 2 * n then WriteLn('wrong');
end;

function Names(n: Integer): Integer;
var
  a: TNames;
  i: Integer;
begin
  for i := 0 to 511 do a[i] := IntToStr(i + n);
  Result := Length(a[0]) + Length(a[511]);
end;

var
  k, total: Integer;
  s: string;
begin
  total := 0;
  for k := 1 to 200 do
  begin
    Bytes(k mod 100);
    total := total + Names(k);
    s := s + 'x';
  end;
  WriteLn(total, ' ', Length(s));
end.
