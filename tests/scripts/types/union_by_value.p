{ A union whose size is not 1, 2, 4 or 8 bytes (an Int64 over an
  Extended, a short string over an Integer), alone or inside a record,
  passed by value and as const, returned and compared: its bytes are copied
  once, so the arguments and fields around it keep theirs. }
type
  TU = union a: Int64; b: Extended; end;
  TS = union s: string[5]; n: Integer; end;
  TR = record n: Integer; u: TU; m: Integer; end;
  TQ = record k: Word; s: TS; z: Byte; end;
var
  u: TU;
  r: TR;
  q: TQ;
  k: Integer;

procedure P(x: TR);
begin
  WriteLn('value: ', x.n, ' ', x.u.a, ' ', x.m);
end;

procedure C(const x: TR);
begin
  WriteLn('const: ', x.n, ' ', x.u.a, ' ', x.m);
end;

procedure PQ(n: Integer; x: TQ; m: Integer);
begin
  WriteLn('short string union: ', n, ' ', x.k, ' ', x.s.s, ' ', x.z, ' ', m);
end;

function Echo(x: TU): TU;
begin
  Result := x;
end;

function EchoR(x: TR): TR;
begin
  Result := x;
end;

procedure Show(n: Integer; b: Boolean);
begin
  WriteLn('compared: ', n, ' ', b);
end;

begin
  r.n := 1;
  r.u.a := 2;
  r.m := 3;
  P(r);
  C(r);
  q.k := 7;
  q.s.s := 'abcde';
  q.z := 9;
  PQ(10, q, 11);
  u.a := 7;
  k := 42;
  Show(k, Echo(u) = u);
  Show(k, u = Echo(u));
  Show(k, u <> Echo(u));
  Show(k, EchoR(r).u.a = r.u.a);
  WriteLn('returned: ', EchoR(r).n, ' ', EchoR(r).m);
end.
