{ Records are equal when their fields are: a short string's bytes after
  its length, and the sign of a zero, do not make two records differ, in
  nested records too; records of plain integers still compare. }
type
  TKey = record
    code: string[7];
    n: Int64;
  end;
  TPt = record
    x: Double;
  end;
  TBoth = record
    k: TKey;
    p: TPt;
  end;
  TInts = record
    a, b: Integer;
  end;
var
  k1, k2: TKey;
  p, q: TPt;
  z: Double;
  b1, b2: TBoth;
  i1, i2: TInts;
begin
  k1.code := 'ABCDEF';
  k1.n := 1;
  k1.code := 'AB';
  k2.code := 'AB';
  k2.n := 1;
  WriteLn(k1 = k2, ' ', k1 <> k2);
  z := 0.0;
  p.x := z;
  q.x := -z;
  WriteLn(p = q, ' ', p <> q);
  b1.k := k1;
  b1.p := p;
  b2.k := k2;
  b2.p := q;
  WriteLn(b1 = b2);
  k2.n := 2;
  WriteLn(k1 = k2, ' ', k1 <> k2);
  q.x := 0.5;
  WriteLn(p = q);
  i1.a := 1;
  i1.b := 2;
  i2 := i1;
  WriteLn(i1 = i2);
  i2.b := 3;
  WriteLn(i1 = i2);
end.
