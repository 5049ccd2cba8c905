{ Two overloads of one set overridden in one scope, and an overload added
  before an override there: each override answers for its own parameter
  list in its scope only, the parent's routines stay the parent's (for its
  own type and outside the routine), and inherited reaches them. }
type
  TA = record
    n: Integer;
  end;
  TB = record(TA)
    m: Integer;
  end;
  TC = record(TB)
    o: Integer;
  end;
  TD = record(TA)
    p: Integer;
  end;

procedure TA.Put(k: Integer); overload;
begin
  WriteLn('A.Put Integer ', k);
end;

procedure TA.Put(const s: string); overload;
begin
  WriteLn('A.Put string ', s);
end;

procedure TB.Put(k: Integer); override;
begin
  Write('B.Put Integer ', k, ' -> ');
  inherited;
end;

procedure TB.Put(const s: string); override;
begin
  Write('B.Put string ', s, ' -> ');
  inherited;
end;

procedure TC.Put(k: Integer); override;
begin
  Write('C.Put Integer ', k, ' -> ');
  inherited(k * 10);
end;

procedure TD.Put(x: Double); overload;
begin
  WriteLn('D.Put Double ', x);
end;

procedure TD.Put(k: Integer); override;
begin
  Write('D.Put Integer ', k, ' -> ');
  inherited;
end;

procedure Show(n: Integer); overload;
begin
  WriteLn('Show Integer ', n);
end;

procedure Show(const s: string); overload;
begin
  WriteLn('Show string ', s);
end;

procedure Report;

  procedure Show(n: Integer); override;
  begin
    Write('Report.Show Integer ', n, ' -> ');
    inherited;
  end;

  procedure Show(const s: string); override;
  begin
    Write('Report.Show string ', s, ' -> ');
    inherited;
  end;

begin
  Show(1);
  Show('r');
end;

var
  a: TA;
  b: TB;
  c: TC;
  d: TD;
  k: Integer;
begin
  k := 2;
  a.Put(k);
  a.Put('a');
  b.Put(k);
  b.Put('b');
  c.Put(k);
  c.Put('c');
  d.Put(k);
  d.Put(2.5);
  d.Put('d');
  Report;
  Show(3);
  Show('s');
end.
