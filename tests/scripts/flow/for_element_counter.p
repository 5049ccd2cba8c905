{ A for loop whose counter is an element of a dynamic array whose body
  resizes the array: the counter's place is found once, and the array it
  lies in is held for the loop, so the steps go on in the old block (and
  are lost with it) instead of reaching freed memory.  Also through an
  exception out of the loop, one caught in its body, a Break, and an Exit
  out of a routine called many times over.  A counter that is a character
  of a string follows the string as it is at each step instead (the row
  "string replaced"; more in for_character_counter.p). }
var
  da: array of Integer;
  m: array of array of Integer;
  s: string;
  n, k: Integer;

procedure Inner;
var
  k: Integer;
begin
  SetLength(da, 2);
  n := 0;
  try
    for da[1] := 1 to 3 do
    begin
      Inc(n);
      if n = 2 then raise 'stop';
    end;
  except
    WriteLn('raised at pass ', n);
  end;
  k := 0;
  for da[0] := 1 to 5 do
  begin
    Inc(k);
    if k = 2 then Break;
  end;
  WriteLn('break at pass ', k, ', da[0] = ', da[0]);
  SetLength(da, 2);
  n := 0;
  for da[1] := 1 to 3 do
  begin
    Inc(n);
    try
      StrToInt('x');
    except
      SetLength(da, 100);
    end;
  end;
  WriteLn('caught in the body: ', n, ' passes, length ', Length(da), ', da[1] = ', da[1]);
end;

function StopAt(AStop: Integer): Integer;
var
  a: array of Integer;
begin
  SetLength(a, 10000);
  Result := 0;
  for a[5] := 1 to 10 do
  begin
    Inc(Result);
    if a[5] = AStop then Exit;
  end;
end;

begin
  SetLength(da, 2);
  n := 0;
  for da[1] := 1 to 3 do
  begin
    Inc(n);
    if n = 1 then SetLength(da, 1000);
  end;
  WriteLn('resized: ', n, ' passes, da[1] = ', da[1], ', length ', Length(da));
  SetLength(da, 2);
  n := 0;
  for da[1] := 1 to 3 do
  begin
    Inc(n);
    if n = 1 then SetLength(da, 0);
  end;
  WriteLn('emptied: ', n, ' passes, length ', Length(da));
  SetLength(m, 2, 2);
  n := 0;
  for m[1][1] := 1 to 4 do
  begin
    Inc(n);
    if n = 2 then SetLength(m, 5, 5);
  end;
  WriteLn('rows resized: ', n, ' passes, length ', Length(m));
  s := 'abc';
  n := 0;
  for s[2] := 'a' to 'e' do
  begin
    Inc(n);
    if n = 1 then s := s + 'xyz';
  end;
  WriteLn('string replaced: ', n, ' passes, ', s);
  Inner;
  SetLength(da, 3);
  n := 0;
  for da[2] := 1 to 3 do Inc(n);
  WriteLn('untouched: ', n, ' passes, da[2] = ', da[2]);
  n := 0;
  for k := 1 to 2000 do n := n + StopAt(3);
  WriteLn('left by Exit: ', n);
end.
