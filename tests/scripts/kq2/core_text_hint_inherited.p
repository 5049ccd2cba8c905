{ A bare inherited passes the override's parameters on, so it uses them:
  no hint for them, in a record method, a plain routine, an override's
  forward body, or from a routine nested in the override.  A parameter that
  inherited with arguments of its own does not pass on is still unused, as
  is a variable of an enclosing routine that a nested routine does not
  read. }
type
  TA = record
    n: Integer;
  end;
  TB = record(TA)
    m: Integer;
  end;

procedure TA.Bump(k: Integer);
begin
  n := n + k;
end;

procedure TA.Put(a, b: Integer);
begin
  n := a + b;
end;

procedure TB.Bump(k: Integer); override;
begin
  inherited;
end;

procedure TB.Put(a, b: Integer); override;
begin
  inherited(a, 1);
end;

procedure Say(const x: string; times: Integer);
begin
  WriteLn(x, ' ', times);
end;

procedure Say(const x: string; times: Integer); override; forward;

procedure Say(const x: string; times: Integer);
  procedure Again;
  begin
    inherited();
  end;
var
  spare: Integer;
begin
  Again;
end;

procedure Tell(const x: string);
begin
  WriteLn(x);
end;

procedure Tell(const x: string); override;
begin
  inherited;
end;

var
  b: TB;
begin
  b.Bump(2);
  b.Put(3, 4);
  WriteLn(b.n);
  Say('s', 2);
  Tell('t');
end.
