{ Without assertions a method reached through a nil pointer runs, and its
  first read of a field through Self fails. }
{$ASSERTIONS OFF}
type
  TRec = record
    x: Integer;
  end;
  PRec = ^TRec;
procedure TRec.Show;
var
  v: Integer;
begin
  WriteLn('in Show');
  v := x;
  WriteLn('x = ', v);
end;
var
  p: PRec;
  r: TRec;
begin
  r.x := 4;
  p := @r;
  p^.Show;
  p := nil;
  p^.Show;
  WriteLn('not reached');
end.
