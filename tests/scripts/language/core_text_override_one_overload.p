program core_text_override_one_overload;
{ An override replaces one overload of a set: the others stay visible where
  the override is declared, and a call picks among them by its arguments as
  before.  In a record type that inherits the set, in a record type two
  levels down (which inherits the override too), in a routine nested in
  another, in the scope of the set itself, and with a forward declaration. }
type
  TA = record
    n: Integer;
  end;
  TB = record(TA)
    x: Double;
  end;
  TC = record(TB)
    t: string;
  end;
  TD = record(TA)
    s: string;
  end;
  TE = record(TD)
    u: string;
  end;
  TF = record(TA)
    w: Integer;
  end;

procedure TA.Put(v: Double); overload;
begin
  WriteLn('A.Put Double ', v);
end;

procedure TA.Put(k: Integer); overload;
begin
  WriteLn('A.Put Integer ', k);
end;

procedure TB.Put(v: Double); override;
begin
  WriteLn('B.Put Double ', v);
end;

{ TC inherits B's override with A's Integer overload, and overrides the
  Integer one. }
procedure TC.Put(k: Integer); override;
begin
  WriteLn('C.Put Integer ', k);
end;

{ A string overload with no conversion from the overridden kind: a call
  with a string still reaches it. }
procedure TD.Put(const s: string); overload;
begin
  WriteLn('D.Put string ', s);
end;

procedure TE.Put(k: Integer); override;
begin
  WriteLn('E.Put Integer ', k);
end;

procedure TF.Put(v: Double); override; forward;

procedure TF.Put(v: Double);
begin
  WriteLn('F.Put Double ', v);
end;

procedure Show(x: Double); overload;
begin
  WriteLn('Show Double ', x);
end;

procedure Show(n: Integer); overload;
begin
  WriteLn('Show Integer ', n);
end;

procedure Report;
  procedure Show(x: Double); override;
  begin
    WriteLn('Report.Show Double ', x);
  end;
var
  k: Integer;
begin
  k := 7;
  Show(k);
  Show(2.5);
end;

procedure Note(x: Double); overload;
begin
  WriteLn('Note Double ', x);
end;

procedure Note(n: Integer); overload;
begin
  WriteLn('Note Integer ', n);
end;

{ Called before the override below, which is in the set's own scope: the
  new body runs for it, the Double overload stays. }
procedure Early;
var
  k: Integer;
begin
  k := 3;
  Note(k);
  Note(0.5);
end;

procedure Note(n: Integer); override;
begin
  WriteLn('new Note Integer ', n);
end;

var
  a: TA;
  b: TB;
  c: TC;
  e: TE;
  f: TF;
  k: Integer;
begin
  k := 7;
  a.Put(k);
  a.Put(1.5);
  b.Put(k);
  b.Put(1.5);
  c.Put(k);
  c.Put(1.5);
  e.Put(k);
  e.Put('ee');
  e.Put(1.5);
  f.Put(k);
  f.Put(1.5);
  Report;
  Show(k);
  Early;
  Note(k);
  Note(1.5);
end.
