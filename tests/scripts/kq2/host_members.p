program host_members;
{ The members of the host objects Chain and Exception, met first in
  different places: an expression without parentheses, a with statement,
  a nested routine, overloads of one name, a var parameter. }

procedure Nested;
  procedure Inner;
  begin
    WriteLn('inner: ', Chain.ReadLongint('n'));
  end;
begin
  Inner;
end;

var
  b: Byte;
  d: Double;
  s: String;
begin
  try
    raise 'boom';
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
    with Exception do
      WriteLn('line ', Line, ', column ', Column);
  end;
  Chain.Store('n', 42);
  Chain.Store('b', Byte(7));
  d := 2.5;
  Chain.Store('d', d);
  d := 0;
  Chain.Store('s', 'text');
  Nested;
  Chain.Retrieve('b', b);
  Chain.Retrieve('d', d);
  Chain.Retrieve('s', s);
  WriteLn(b, ' ', d, ' ', s);
  WriteLn(Chain.VarExists('s'), ' ', Chain.VarExists('none'));
  Chain.Release('s');
  WriteLn(Chain.VarExists('s'));
  with Chain do
  begin
    Clear;
    WriteLn(VarExists('n'));
  end;
end.
