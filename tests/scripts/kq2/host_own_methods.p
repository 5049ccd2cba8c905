procedure TChain.Hello(const s: String);
begin
  WriteLn('hello ', s, ' ', VarExists(s));
end;

procedure TChain.Store(Name: String; Val: Integer);
begin
  WriteLn('own store');
end;

begin
  Chain.Hello('x');
  Chain.Store('x', 5);
end.
