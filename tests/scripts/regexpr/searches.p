{ Searches, groups, repeated searches, substitution templates, replace and
  split, and the errors of bad patterns and runaway matches. }
uses expressions;
var
  R: TRegExpr;
  L: TStringList;
  I: Longint;
  S: String;

procedure Groups(const Title: String);
var G: Longint;
begin
  Write(Title, ': count ', R.getSubExprMatchCount);
  for G := 0 to 3 do
    Write(' | ', R.getMatchPos(G), ',', R.getMatchLen(G), ',[', R.getMatch(G), ']');
  WriteLn;
end;

procedure ShowList(const Title: String);
var K: Longint;
begin
  Write(Title, ':');
  for K := 0 to L.getCount - 1 do Write(' [', L.getStrings(K), ']');
  WriteLn;
end;

begin
  R.Init;
  WriteLn(R.ClassName);
  R.setExpression('(\d+)-(\d+)');
  WriteLn('exec ', R.Exec('ab 12-34'));
  Groups('12-34');
  WriteLn(R.Substitute('$2:$1'), ' ', R.Substitute('[$0|$&|${2}]'), ' ', R.Substitute('$10'), ' ',
    R.Substitute('$7x'), ' ', R.Substitute('\$1 $ $x ${x} ${12'));
  WriteLn('exec none ', R.Exec('none'));
  Groups('none');
  WriteLn('next after failure ', R.ExecNext);

  R.setExpression('(a)|(b)');
  WriteLn('b ', R.Exec('b'), ' pos5 ', R.getMatchPos(5));
  Groups('b');
  WriteLn('a ', R.Exec('a'));
  Groups('a');

  R.setExpression('a');
  R.Exec('xa');
  Groups('xa');

  R.setExpression('\d');
  R.setInputString('a1b2c3');
  Write('digits:');
  if R.ExecPos(3) then Write(' ', R.getMatchPos(0));
  while R.ExecNext do Write(' ', R.getMatchPos(0));
  WriteLn;
  WriteLn('ExecPos 0 ', R.ExecPos(0), ' ExecPos 8 ', R.ExecPos(8), ' ExecPos 7 ', R.ExecPos(7), ' input ',
    R.getInputString);

  R.setExpression('x*');
  Write('empty matches:');
  if R.Exec('abc') then
    repeat
      Write(' ', R.getMatchPos(0), '/', R.getMatchLen(0));
    until not R.ExecNext;
  WriteLn;

  R.setExpression('abc');
  Write('case ', R.Exec('ABC'));
  R.setExpression('(?i)abc');
  WriteLn(' ', R.Exec('ABC'), ' ', R.getExpression);
  R.setExpression('^.$');
  Write('bytes ', R.Exec(#195#169));
  R.setExpression('\xE9');
  WriteLn(' ', R.Exec('a'#233), ' ', R.getMatchPos(0));

  R.setExpression('(\d)');
  WriteLn(R.Replace('a1b2', '<$1>', False), ' ', R.Replace('a1b2', '<$1>', True));
  R.setExpression('x*');
  WriteLn(R.Replace('abc', '-', False), ' ', R.Replace('xab', '-', False));

  L.Init;
  L.Add('x');
  R.setExpression(',');
  R.Split('a,,b,', L);
  ShowList('split');
  L.Clear;
  R.Split('abc', L);
  ShowList('no match');
  L.Free;

  R.setExpression('(');
  WriteLn('bad pattern set');
  try
    R.Exec('x');
    WriteLn('no error');
  except
    WriteLn(Exception.ClassName, ' ', Copy(Exception.Message, 1, 27), ' ', Pos('at offset 1', Exception.Message) > 0, ' ',
      Exception.ExceptionType = zrException);
  end;
  R.setExpression('(a+)+$');
  S := '';
  for I := 1 to 40 do S := S + 'a';
  try
    R.Exec(S + 'b');
    WriteLn('no error');
  except
    WriteLn(Exception.ClassName, ' ', Exception.Message);
  end;
  R.Free;

  { A new pattern keeps the last search's result until the next search. }
  R.Init;
  R.setExpression('b');
  WriteLn(R.Exec('abcbc'), ' ', R.getMatchPos(0));
  R.setExpression('c');
  WriteLn('kept ', R.getMatchPos(0), ' [', R.Substitute('$0'), '] next ', R.ExecNext, ' ', R.getMatchPos(0));
  R.Free;
  R := nil;
  try
    R.Exec('x');
  except
    WriteLn('nil: ', Exception.ClassName);
  end;
end.
