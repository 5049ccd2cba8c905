{ A goto to the first instruction of the routine that runs it (goto @f with
  f holding the routine itself) would open its frame anew without a call:
  it stops with "Invalid jump", as a jump to another routine's start does.
  The run ended silently with status 0 before. }
type TP = procedure(n: Integer);
var f: TP; cnt: Integer;
procedure P(n: Integer);
begin
  Inc(cnt);
  WriteLn('P n=', n, ' cnt=', cnt);
  if cnt < 2 then goto @f;
end;
begin
  f := @P;
  try
    P(7);
    WriteLn('after P');
  except
    WriteLn('caught: ', Exception.Message);
  end;
  WriteLn('end');
end.
