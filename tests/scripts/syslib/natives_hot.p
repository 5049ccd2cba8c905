program natives_hot;
{ Ord of characters and Booleans, Chr and Sqrt called in loops long enough
  for the machine's quick paths, on their edge values; then a square root
  of a negative number and of a NaN met inside the same loops, raising at
  their lines. }
uses math, strings;

procedure Show;
begin
  WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
end;

{ Every character of an AnsiString and of a WideString, #0 and #255 and
  wide characters above 255 among them, through Ord; Chr of every byte
  back. }
procedure Ordinals(n: Integer);
var
  s: string;
  u: WideString;
  i, k, sum, wsum, csum: Integer;
  b: Boolean;
  c: Char;
  w: WideChar;
  o: UInt8;
begin
  s := #0'A'#127#128#255;
  u := WideChar(0) + WideChar(65) + WideChar(255) + WideChar(256) + WideChar($1234) + WideChar($FFFF);
  sum := 0; wsum := 0; csum := 0;
  for k := 1 to n do
  begin
    for i := 1 to Length(s) do
    begin
      o := Ord(s[i]);
      sum := sum + o;
    end;
    for i := 1 to Length(u) do
    begin
      w := u[i];
      o := Ord(w);
      wsum := wsum + o;
    end;
    b := Odd(k);
    o := Ord(b);
    sum := sum + o;
    c := Chr(k mod 256);
    csum := csum + Ord(c);
  end;
  WriteLn('Ord sums: ', sum, ' ', wsum, ' ', csum);
  for i := 1 to Length(s) do Write(Ord(s[i]), ' ');
  WriteLn;
  for i := 1 to Length(u) do
  begin
    w := u[i];
    Write(Ord(w), ' ');
  end;
  WriteLn;
  c := Chr(0); Write(Ord(c), ' ');
  c := Chr(255); Write(Ord(c), ' ');
  b := False; Write(Ord(b), ' ');
  b := True; WriteLn(Ord(b));
end;

{ Square roots of zeros, infinity, the smallest and largest numbers and
  ordinary values. }
procedure Roots(n: Integer);
var
  i: Integer;
  x, y, t: Double;
  e, r: Extended;
begin
  t := 0.0;
  for i := 1 to n do
  begin
    x := i;
    y := Sqrt(x);
    t := t + y;
  end;
  WriteLn(Format('%.9f', [t]));
  for i := 1 to n do
  begin
    case i mod 6 of
      0: e := 0.0;
      1: e := -0.0;
      2: e := Infinity;
      3: e := MinDouble;
      4: e := MaxDouble;
      5: e := 2.0;
    end;
    r := Sqrt(e);
    if i > n - 6 then WriteLn(e, ' ', r);
  end;
end;

{ A negative number or a NaN turns up in the loop's last pass. }
procedure BadRoot(which, n: Integer);
var
  i: Integer;
  x, t: Double;
begin
  t := 0.0; x := 4.0;
  try
    for i := 1 to n do
    begin
      if i = n then
        if which = 1 then x := -1.0 else x := NaN;
      t := t + Sqrt(x);
    end;
    WriteLn(t);
  except
    Show;
  end;
end;

var
  i: Integer;
  t: Double;
begin
  Ordinals(3000);
  Roots(3000);
  BadRoot(1, 3000);
  BadRoot(2, 3000);
  t := 0.0;
  for i := 1 to 3000 do
    t := t + Sqrt(i - 2999);
  WriteLn(t);
end.
