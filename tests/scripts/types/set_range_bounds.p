{ The bounds of a range in a set literal are cut to the set's range: a range
  that reaches past it adds the elements within it (it looped without end
  when it passed the element type's last value), and a bound of any ordinal
  or integer type counts by its ordinal. }
type
  TE = (ea, eb, ec, ed, ee);
  TSub = 10..20;
var
  sb: set of Byte; ss: set of TSub; sc: set of Char; se: set of TE; bs: set of Boolean;
  i, j: Integer; c1, c2: Char; e1, e2: TE; b: Boolean; sm: set of 0..31; k: Int64;
begin
  i := -1; j := 5; sb := [i..j]; WriteLn(sb);
  i := 250; j := 300; sb := [i..j]; WriteLn(sb);
  i := 5; j := 25; ss := [i..j]; WriteLn(ss);
  i := 7; j := 3; sb := [i..j]; WriteLn(sb);
  c1 := 'x'; c2 := 'z'; sc := [c1..c2, 'a']; WriteLn(sc);
  e1 := eb; e2 := ed; se := [e1..e2]; WriteLn(se);
  se := [ea, e2..ee]; WriteLn(se);
  b := True; bs := [False..b]; WriteLn(bs);
  bs := [b..True]; WriteLn(bs);
  k := 3000000000; sm := [i..k]; WriteLn(sm);
  k := -3000000000; sm := [k..2]; WriteLn(sm);
  i := 0; j := 1000; sb := [i..j]; WriteLn(sb = [0..255]);
  j := MaxInt; sm := [i..j]; WriteLn(sm = [0..31]);
  i := 255; sb := [i..i]; WriteLn(sb);
  for i := 0 to 2 do
  begin
    sb := [i..i + 1];
    Write(sb);
  end;
  WriteLn;
end.
