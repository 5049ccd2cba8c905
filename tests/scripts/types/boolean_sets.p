{ A set of Boolean holds False and True as 0 and 1, whatever form the
  Boolean takes: the constant True and a comparison are LongBools of -1,
  a WordBool or ByteBool may hold any value but 0. }
type
  TB = set of Boolean;
const
  OnlyTrue: TB = [True];
  Both: TB = [False..True];
var
  s, t: TB;
  b: Boolean;
  lb: LongBool;
  wb: WordBool;
  bb: ByteBool;
  i: Integer;

procedure Show(const s: TB);
begin
  WriteLn(False in s, ' ', True in s);
end;

begin
  i := 5;
  Show([True]);
  Show([False]);
  Show([False..True]);
  Show([i > 3]);
  Show([i > 3, i > 7]);
  Show(OnlyTrue);
  Show(Both);
  b := True;
  Show([b..True]);
  Show([False..b]);
  lb := LongBool(7);
  wb := WordBool(2);
  bb := ByteBool(0);
  Show([lb]);
  Show([wb, bb]);
  s := [False, True] - [True];
  Show(s);
  s := [False, True];
  s := s - [lb];
  Show(s);
  WriteLn(lb in [True], ' ', wb in s, ' ', bb in s, ' ', True in [False], ' ', (i > 3) in [True]);
  t := [i > 3, i > 7];
  WriteLn(t = [False, True], ' ', t = [True]);
  if True in t then
    WriteLn('True in t');
end.
