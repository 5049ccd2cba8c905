{ A bracket literal holding a variable on the left of a set operation takes
  the set type as the literal on its right does, whatever their lengths. }
type
  TBS = set of Byte;
var
  bs: TBS;
  cs: set of Char;
  i, k: Integer;
  ch: Char;
procedure ShowB(s: TBS);
begin
  WriteLn(s);
end;

begin
  i := 3;
  ch := 'x';
  bs := [i] + [100];
  WriteLn(bs);
  bs := [i] - [3];
  WriteLn(bs);
  bs := [i] + bs + [4];
  WriteLn(bs);
  bs := [i] + ([5] + bs);
  WriteLn(bs);
  bs := [i] * [3, 4] + [7];
  WriteLn(bs);
  cs := [ch] + ['y'];
  WriteLn(cs);
  bs := [3, 4];
  if [i, 4] = bs then
    WriteLn('equal');
  { a range of variables on the left }
  bs := [i..i + 2] + [9];
  WriteLn(bs);
  bs := [i..i + 2] - [i];
  WriteLn(bs);
  bs := [i..i + 2] + [9] + [1];
  WriteLn(bs);
  { a range of two variables, then two literals }
  k := 5;
  bs := [i..k] + [9] + [1];
  WriteLn(bs);
  bs := ([i..k] + [9]) - [4] + [1];
  WriteLn(bs);
  { the same chains given their type by a parameter or a cast }
  ShowB([i] + [7]);
  ShowB([i..k] * [4..9] + [1]);
  ShowB(([i..k] + [9]) - [4]);
  WriteLn(TBS([i] + [7, 8]));
end.
