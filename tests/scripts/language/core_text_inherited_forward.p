program core_text_inherited_forward;
{ The body of an override declared forward reaches the routine it replaces
  as inherited, with or without arguments, whether the body says override
  again or not; so does the body of a routine declared forward and given
  as an override.  Calls made between the forward and its body run the
  body.  For a record method (Self passed on), one overload of a set, a
  plain routine, and a routine nested in another. }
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
  WriteLn('  A.Bump ', k, ' n=', n);
end;

procedure TA.Put(k: Integer); overload;
begin
  WriteLn('  A.Put Integer ', k);
end;

procedure TA.Put(const s: string); overload;
begin
  WriteLn('  A.Put string ', s);
end;

function TA.Twice(k: Integer): Integer;
begin
  Result := 2 * k + n;
end;

procedure TB.Bump(k: Integer); override; forward;
procedure TB.Put(k: Integer); override; forward;
function TB.Twice(k: Integer): Integer; forward;

procedure Say(const x: string);
begin
  WriteLn('  Say ', x);
end;

procedure Say(const x: string); override; forward;

procedure Early;
var
  b: TB;
begin
  b.Bump(1);
  Say('early');
end;

procedure TB.Bump(k: Integer);
begin
  m := m + 1;
  WriteLn(' B.Bump ', k);
  inherited;
  inherited(10 * k);
end;

procedure TB.Put(k: Integer); override;
begin
  WriteLn(' B.Put ', k);
  inherited;
end;

function TB.Twice(k: Integer): Integer; override;
begin
  Result := 1000 + inherited + inherited(k + 1);
end;

procedure Say(const x: string);
begin
  WriteLn(' new Say ', x);
  inherited;
  inherited('[' + x + ']');
end;

procedure Shout(const x: string);
begin
  WriteLn('  Shout ', x);
end;

procedure Outer;
  procedure Say(const x: string); override; forward;
  procedure Shout(const x: string); forward;
  procedure Say(const x: string); override;
  begin
    WriteLn(' Outer.Say ', x);
    inherited;
  end;
  procedure Shout(const x: string); override;
  begin
    WriteLn(' Outer.Shout ', x);
    inherited(x + '!');
  end;
begin
  Say('o');
  Shout('o');
end;

var
  b: TB;
  k: Integer;
begin
  Early;
  b.n := 5;
  b.Bump(2);
  WriteLn(b.n, ' ', b.m);
  k := 3;
  b.Put(k);
  b.Put('s');
  WriteLn(b.Twice(4));
  Say('x');
  Outer;
end.
