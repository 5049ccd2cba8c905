{ Overrides declared forward across three generations of record types: a
  child's override uses `inherited` while its parent's override is still
  only declared forward, and every override is declared forward ahead of
  the bodies. }
type
  TA = record n: Integer; end;
  TB = record(TA) end;
  TC = record(TB) end;
  TX = record n: Integer; end;
  TY = record(TX) end;
  TZ = record(TY) end;

function TA.D: string; begin Result := 'A'; end;
function TB.D: string; override; forward;
function TC.D: string; override; begin Result := 'C' + inherited; end;
function TB.D: string; begin Result := 'B'; end;

function TX.D: string; begin Result := 'X'; end;
function TY.D: string; override; forward;
function TZ.D: string; override; forward;
function TY.D: string; begin Result := 'Y' + inherited; end;
function TZ.D: string; begin Result := 'Z' + inherited; end;

var
  b: TB;
  c: TC;
  y: TY;
  z: TZ;
begin
  WriteLn(b.D, ' ', c.D);
  WriteLn(y.D, ' ', z.D);
end.
