function AddTo(var Total: Int32; Amount: Int32): Int32;
begin
  Total := Total + Amount;
  Result := Total * 2;
end;

procedure Greet(const Name: AnsiString; var Greeting: AnsiString);
begin
  Greeting := 'Hello, ' + Name + '!';
end;

var
  t, r: Int32;
  g: AnsiString;
begin
  t := 5;
  r := AddTo(t, 3);
  WriteLn(t, ' ', r);
  r := AddTo(t, t);
  WriteLn(t, ' ', r);
  Greet('world', g);
  WriteLn(g, ' ', Length(g));
  g := g + ' ' + g;
  WriteLn(g);
end.
