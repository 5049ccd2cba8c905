{ A pattern in UTF-8 mode over a long subject with many matches: replace,
  split and repeated searches go through a subject of 1.8 MB and 390000
  matches (the subject's UTF-8 is checked once, not again before every
  match). Invalid UTF-8 in a new subject is still refused, wherever it
  stands, and a repeated search never starts inside a character. }
uses expressions, strings;
var
  R: TRegExpr;
  L: TStringList;
  S, T: String;
  I, N, P: Longint;
begin
  R.Init;
  S := 'né à ü€x ';
  for I := 1 to 17 do S := S + S;
  WriteLn('subject ', Length(S), ' bytes');

  R.setExpression('(*UTF)\S+');
  T := R.Replace(S, '<$0>', True);
  WriteLn('replace ', Length(T), ' ', Copy(T, 1, 40));
  N := 0;
  P := 0;
  if R.Exec(S) then
    repeat
      Inc(N);
      P := R.getMatchPos(0);
    until not R.ExecNext;
  WriteLn('matches ', N, ' last at ', P, ' [', Copy(S, P, 6), ']');
  L.Init;
  R.setExpression('(*UTF)(?=€)| ');
  R.Split(S, L);
  WriteLn('pieces ', L.getCount, ' [', L.getStrings(0), '] [', L.getStrings(1), '] [', L.getStrings(L.getCount - 1), ']');
  R.setExpression('(*UTF)x*');
  T := R.Replace(Copy(S, 1, 28), '_', False);
  WriteLn('empty matches ', T);

  { a subject with a bad byte near its end, after a good one was searched }
  R.setExpression('(*UTF)é');
  WriteLn('good ', R.Exec(S), ' ', R.ExecNext);
  try
    WriteLn(R.Exec(S + #255));
  except
    WriteLn('bad: ', Exception.Message);
  end;
  try
    WriteLn(R.ExecPos(1));
  except
    WriteLn('bad again: ', Exception.Message);
  end;
  R.setInputString(S);
  WriteLn('good again ', R.ExecPos(1), ' ', R.getMatchPos(0));
  try
    WriteLn(R.ExecPos(3));
  except
    WriteLn('inside a character: ', Exception.Message);
  end;
  WriteLn('from 4 ', R.ExecPos(4), ' ', R.getMatchPos(0));
  L.Free;
  R.Free;
end.
