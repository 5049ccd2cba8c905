{ The bounds of a range in a set literal, and a single element of an
  integer type, are cut to the set's range: a range
  that reaches past it adds the elements within it (it looped without end
  when it passed the element type's last value), and a bound of any ordinal
  or integer type counts by its ordinal. }
type
  TE = (ea, eb, ec, ed, ee);
  TSub = 10..20;
var
  sb: set of Byte; ss: set of TSub; sc: set of Char; se: set of TE; bs: set of Boolean;
  st: set of 0..10; su: set of 200..255;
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
  { Single elements: a value past the set's range is in no set, also where
    the set's storage (32 bits for up to 32 values) would hold it. }
  i := 11; st := [i]; WriteLn(st, ' ', st = [], ' ', 11 in st);
  i := 5; su := [i, 250]; WriteLn(su, ' ', su = [250], ' ', 5 in su);
  st := [0..10]; i := 20; st := st + [i]; WriteLn(st = [0..10]);
  i := 7; k := 9; st := [i, k, 3]; WriteLn(st);
  i := -1; ss := [i, 15]; WriteLn(ss);
end.
