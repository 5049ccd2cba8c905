{ Bracket literals beside other bracket literals take the set type one of
  them gives: the empty literal in comparisons and joins, a literal of a
  subrange variable compared with members' literals, a sum of literals
  passed to an overloaded set parameter, and Boolean constants made of
  them. }
type
  TE = (eA, eB, eC, eD);
  TSub = eB..eD;
const
  K = [eB] <= [eB] + [eC];
  L = [] = [eA];

procedure P(s: set of TE); overload; begin WriteLn('whole ', s); end;
procedure P(s: set of TSub); overload; begin WriteLn('sub ', s); end;

var
  b: Boolean;
  x: TSub;
begin
  b := [] <= [eA]; Write(b, ' ');
  b := [] = [eA]; Write(b, ' ');
  b := [] * [eA] = []; Write(b, ' ');
  WriteLn([eC] + [] = [eC]);
  x := eC;
  if [x] = [eC] then Write('equal ');
  WriteLn([x] <= [eB, eC], ' ', [x] + [eB] = [eB, eC]);
  P([x] + [eB]);
  P([] + [eB]);
  WriteLn(K, ' ', L);
end.
