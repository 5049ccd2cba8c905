var
  s, t, u: AnsiString;
  w: WideString;
  ss: string[10];
  c: AnsiChar;
begin
  s := 'Hello'; t := s + ', world'; WriteLn(t); WriteLn(Length(t), ' ', High(t), ' ', Low(t));
  WriteLn(Copy(t, 1, 5), '/', Copy(t, 8), '/', Copy(t, 0, 2), '/', Copy(t, 13), '/');
  Delete(t, 6, 100); WriteLn(t); Insert('!', t, 6); WriteLn(t);
  Insert('XY', t, 2, 2); WriteLn(t); Insert('?', t, 99); WriteLn(t); WriteLn(t[1], t[Length(t)]);
  u := s; u[1] := 'J'; WriteLn(u, ' ', s); SetLength(u, 2); WriteLn(u);
  w := 'wide'; w := w + '!'; WriteLn(w, ' ', Length(w));
  ss := 'short'; WriteLn(ss, ' ', Length(ss), ' ', High(ss)); SetLength(ss, 3); WriteLn(ss);
  c := 'z'; WriteLn(s + c, ' ', Succ(c), ' ', Pred('b'));
end.
