program core_text_inherited_in_overrides;
{ Inside an override, inherited calls the routine it replaces: without
  arguments (or with empty parentheses) it passes the override's own, with
  arguments it passes those.  A record method passes its own Self, so the
  parent reads and changes the fields of the value the override was called
  on: a variable, an array element.  In a record type inheriting the method,
  in an override in the method's own type, two levels down, with constref
  Self, from a routine nested in the override, for one overload of a set,
  for a routine of an outer scope overridden in a nested one, and for a
  library type's method. }
uses strings;

type
  TA = record
    n: Integer;
    s: string;
  end;
  TB = record(TA)
    m: Integer;
  end;
  TC = record(TB)
    o: Integer;
  end;

procedure TA.Bump(k: Integer);
begin
  n := n + k;
  s := s + '+';
  WriteLn('  A.Bump ', k, ' n=', n);
end;

function TA.Total(k: Integer): Integer;
begin
  Result := n * 10 + k;
end;

procedure TA.Peek; constref;
begin
  WriteLn('  A.Peek n=', n);
end;

procedure TA.Put(v: Double); overload;
begin
  WriteLn('  A.Put Double ', v, ' n=', n);
end;

procedure TA.Put(k: Integer); overload;
begin
  WriteLn('  A.Put Integer ', k);
end;

procedure TB.Bump(k: Integer); override;
begin
  m := m + 1;
  WriteLn(' B.Bump ', k);
  inherited;
  inherited();
  inherited(10 * k);
end;

function TB.Total(k: Integer): Integer; override;
begin
  Result := inherited * 1000 + inherited(k - 4);
end;

procedure TB.Peek; constref; override;
begin
  WriteLn(' B.Peek m=', m);
  inherited;
end;

procedure TB.Put(v: Double); override;
  procedure Twice;
  begin
    inherited(v * 2);
  end;
begin
  WriteLn(' B.Put Double ', v);
  inherited;
  Twice;
end;

procedure TC.Bump(k: Integer); override;
begin
  o := o + 1;
  WriteLn('C.Bump ', k);
  inherited(k + 1);
end;

{ An override in the method's own type: every call of the method runs the
  new body, which reaches the old one; the calls made as inherited from the
  overrides above too. }
procedure TA.Bump(k: Integer); override;
begin
  WriteLn('  new A.Bump ', k);
  inherited;
end;

procedure Say(const x: string);
begin
  WriteLn('Say ', x);
end;

procedure Loud;
  procedure Say(const x: string); override;
  begin
    inherited(UpperCase(x));
    inherited;
  end;
begin
  Say('loud');
end;

function TStringList.Add(const S: String): Longint; override;
begin
  Result := inherited(S + '!');
end;

var
  a: TA;
  b: TB;
  c: TC;
  list: array of TB;
  k: Integer;
  L: TStringList;
begin
  a.n := 1;
  a.Bump(2);
  WriteLn(a.n, ' ', a.s);

  b.n := 1;
  b.Bump(2);
  WriteLn(b.n, ' ', b.m, ' ', b.s);
  WriteLn(b.Total(5));
  b.Peek;
  k := 4;
  b.Put(k);
  b.Put(1.5);

  c.Bump(1);
  WriteLn(c.n, ' ', c.m, ' ', c.o, ' ', c.s);

  SetLength(list, 2);
  list[1].n := 100;
  list[1].Bump(1);
  WriteLn(list[0].n, ' ', list[1].n, ' ', list[1].m, ' ', list[1].s);

  Loud;
  Say('plain');

  L.Init;
  L.Add('one');
  WriteLn(L.Add('two'), ' ', L.getStrings(0), ' ', L.getStrings(1));
  L.Free;
end.
