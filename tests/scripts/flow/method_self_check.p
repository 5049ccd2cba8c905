program method_self_check;
{ Under assertions a method of a type checks that Self is there. }
{$ASSERTIONS ON}
type
  TRec = record
    x: Integer;
  end;
  PRec = ^TRec;
procedure TRec.Show;
begin
  WriteLn('x = ', x);
end;
var
  p: PRec;
  r: TRec;
begin
  r.x := 4;
  r.Show;
  p := @r;
  p^.Show;
  p := nil;
  p^.Show;
  WriteLn('not reached');
end.
