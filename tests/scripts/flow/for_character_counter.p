{ A for loop whose counter is a character of a string: the string and the
  index are found once, before the first pass; each test reads, and each
  step writes, that character of the string as it then is, as
  s[k] := Succ(s[k]) would (a shared string is copied first, an index past
  the string's end is out of range).  One row per way into and out of the
  loop's body; the last rows call routines whose loops are left by Exit or
  an exception many times over (nothing of the string may stay behind). }
uses strings;

var
  s, t: string;
  names: array of string;
  u: UnicodeString;
  w: WideString;
  n, k: Integer;
  line: string;

procedure Row(const AName, AText: string);
begin
  WriteLn(AName, ': ', AText);
end;

// The counter's string replaced by the start's own call.
function Restart: Char;
begin
  s := 'new-' + s;
  Result := 'p';
end;

function StopAt(AStop: Char): Integer;
var
  v: string;
begin
  v := StringOfChar('-', 10000);
  Result := 0;
  for v[1] := 'a' to 'z' do
  begin
    Inc(Result);
    if v[1] = AStop then Exit;
  end;
end;

procedure Raises(var AText: string);
begin
  for AText[2] := 'a' to 'z' do
  begin
    AText := AText + '+';
    if AText[2] = 'c' then raise 'stop';
  end;
end;

procedure CaughtIn(var AText: string);
begin
  for AText[1] := 'a' to 'c' do
  begin
    try
      StrToInt('x');
    except
    end;
    AText := AText + '+';
  end;
end;

begin
  s := 'x-file';
  t := s;
  SetLength(names, 3);
  n := 0;
  for s[1] := 'a' to 'c' do
  begin
    names[n] := s;
    Inc(n);
  end;
  Row('copies', names[0] + ' ' + names[1] + ' ' + names[2] + ', s = ' + s + ', t = ' + t);

  s := 'x-file';
  n := 0;
  for s[1] := 'e' downto 'a' step 2 do
  begin
    names[n] := s;
    Inc(n);
  end;
  Row('downto step 2', names[0] + ' ' + names[1] + ' ' + names[2] + ', s = ' + s);

  s := 'abc';
  n := 0;
  for s[2] := 'a' to 'e' do
  begin
    Inc(n);
    if n = 1 then s := s + 'xyz';
  end;
  Row('replaced', IntToStr(n) + ' passes, ' + s);

  s := 'abc';
  CaughtIn(s);
  Row('caught in the body', s);

  s := 'abc';
  n := 0;
  for s[1] := 'a' to 'e' do
  begin
    Inc(n);
    if n = 2 then Continue;
    if n = 4 then Break;
    s := s + IntToStr(n);
  end;
  Row('continue and break', IntToStr(n) + ' passes, ' + s);

  s := 'abc';
  try
    Raises(s);
  except
    s := s + '!';
  end;
  Row('raised out of the loop', s);

  s := '--';
  line := '';
  for s[1] := 'a' to 'b' do
    for s[2] := 'x' to 'y' do
    begin
      line := line + s + ' ';
      s := s + '.';
    end;
  Row('nested', line + s);

  s := 'abcde';
  k := 2;
  for s[k] := 'p' to 'r' do
  begin
    Inc(k);
    s := s + IntToStr(k);
  end;
  Row('index found once', s + ', k = ' + IntToStr(k));

  s := 'abc';
  for s[1] := Restart to 'q' do
    line := s;
  Row('start replaces the string', line + ' ' + s);

  s := 'abcdef';
  n := 0;
  try
    for s[5] := 'a' to 'c' do
    begin
      Inc(n);
      if n = 2 then s := 'xy';
    end;
  except
    s := s + ' ' + Exception.Message;
  end;
  Row('shortened', IntToStr(n) + ' passes, ' + s);

  SetLength(names, 2);
  names[1] := 'qwerty';
  t := names[1];
  n := 0;
  for names[1][3] := 'a' to 'd' do
  begin
    Inc(n);
    if n = 1 then SetLength(names, 0);
  end;
  Row('element of an array resized', IntToStr(n) + ' passes, length ' + IntToStr(Length(names)) + ', t = ' + t);

  u := 'hello';
  w := 'hello';
  for u[2] := 'a' to 'c' do w := w + u;
  for w[1] := 'x' to 'y' do u := u + w[1];
  Row('unicode and wide', u + ' ' + w);

  n := 0;
  for k := 1 to 2000 do n := n + StopAt('c');
  Row('left by Exit', IntToStr(n));

  n := 0;
  for k := 1 to 2000 do
  begin
    t := StringOfChar('=', 10000);
    try
      Raises(t);
    except
      Inc(n);
    end;
  end;
  Row('left by an exception', IntToStr(n) + ' ' + Copy(t, 1, 3) + ' ' + IntToStr(Length(t)));
end.
