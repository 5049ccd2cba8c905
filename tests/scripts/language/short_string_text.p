// A short string of any capacity is text wherever it is written: alone,
// as a record's field, as an array's element.
type
  TR = record
    s1: ShortString;
    s2: string[5];
  end;
var
  r: TR;
  c: string[5];
  a: array[0..1] of string[5];
  b: array[0..1] of ShortString;
begin
  r.s1 := 'abc';
  r.s2 := 'de';
  c := 'cc';
  a[0] := 'hi';
  a[1] := 'yo';
  b[0] := 'hi';
  b[1] := 'yo';
  WriteLn(r);
  WriteLn(a);
  WriteLn(b);
  WriteLn(c, ' ', ToString(c), ' ', ToString(a));
end.
