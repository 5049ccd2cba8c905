{ Bracket literals of enumeration members joined with each other take the
  type the whole is given: a set of a subrange of the enumeration, by an
  assignment, a parameter, a typed constant, a comparison. }
type
  TE = (eA, eB, eC, eD);
  TSub = eB..eD;
  TSubSet = set of TSub;
var
  s: TSubSet;
  f: set of TE;
  x: TSub;
const
  K: TSubSet = [eB] + [eD];

procedure Show(q: TSubSet);
begin
  WriteLn(q);
end;

begin
  s := [eB] + [eC];
  WriteLn(s);
  s := [eB, eC, eD] - [eC];
  WriteLn(s);
  s := [eB..eD] * [eC];
  WriteLn(s);
  s := [eB] + [eC] + [eD];
  WriteLn(s);
  s := [eB] + ([eC] + [eD]) - [eB];
  WriteLn(s);
  x := eD;
  s := [eB] + [x];
  WriteLn(s);
  Show([eC] + [eD]);
  Show([eD] - [eD]);
  WriteLn(K);
  s := [eB, eC];
  if [eB] + [eC] = s then
    WriteLn('equal');
  { the whole enumeration as before }
  f := [eA] + [eD];
  WriteLn(f);
  WriteLn(eC in [eB] + [eC], ' ', eA in [eB] + [eC]);
end.
