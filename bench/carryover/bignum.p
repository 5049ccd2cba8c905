program bignum;
{ Big numbers as arrays of decimal digits, the lowest digit first:
  factorials up to LAST_FACT by repeated multiplication with a small
  number, and Fibonacci numbers up to LAST_FIB by repeated addition.
  Prints digit counts, digit sums, leading digits and one whole number. }
uses strings;

const
  LAST_FACT = 2500;
  LAST_FIB = 10000;

type
  TDigits = array of Integer;

procedure MulSmall(var d: TDigits; var len: Integer; m: Integer);
var
  i, carry, x: Integer;
begin
  carry := 0;
  for i := 0 to len - 1 do
  begin
    x := d[i] * m + carry;
    d[i] := x mod 10;
    carry := x div 10;
  end;
  while carry > 0 do
  begin
    if len = Length(d) then
      SetLength(d, 2 * len);
    d[len] := carry mod 10;
    carry := carry div 10;
    len := len + 1;
  end;
end;

{ c := a + b }
procedure AddInto(const a: TDigits; alen: Integer; const b: TDigits; blen: Integer;
  var c: TDigits; var clen: Integer);
var
  i, n, x, carry: Integer;
begin
  n := alen;
  if blen > n then
    n := blen;
  if Length(c) < n + 1 then
    SetLength(c, 2 * n + 2);
  carry := 0;
  for i := 0 to n - 1 do
  begin
    x := carry;
    if i < alen then
      x := x + a[i];
    if i < blen then
      x := x + b[i];
    c[i] := x mod 10;
    carry := x div 10;
  end;
  clen := n;
  if carry > 0 then
  begin
    c[n] := carry;
    clen := n + 1;
  end;
end;

function DigitSum(const d: TDigits; len: Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 0 to len - 1 do
    Result := Result + d[i];
end;

function Leading(const d: TDigits; len, count: Integer): string;
var
  i: Integer;
begin
  Result := '';
  i := len - 1;
  while (i >= 0) and (Length(Result) < count) do
  begin
    Result := Result + Chr(Ord('0') + d[i]);
    i := i - 1;
  end;
end;

function TrailingZeros(const d: TDigits; len: Integer): Integer;
begin
  Result := 0;
  while (Result < len) and (d[Result] = 0) do
    Result := Result + 1;
end;

var
  f, a, b, c: TDigits;
  flen, alen, blen, clen, n, i: Integer;
  s: string;
begin
  SetLength(f, 16);
  f[0] := 1;
  flen := 1;
  for n := 2 to LAST_FACT do
  begin
    MulSmall(f, flen, n);
    if (n mod 500 = 0) or (n = 100) then
      WriteLn(Format('%d! has %d digits, digit sum %d, %d trailing zeros, starts %s',
        [n, flen, DigitSum(f, flen), TrailingZeros(f, flen), Leading(f, flen, 30)]));
  end;

  SetLength(a, 16);
  SetLength(b, 16);
  SetLength(c, 16);
  a[0] := 0;
  alen := 1;
  b[0] := 1;
  blen := 1;
  for n := 2 to LAST_FIB do
  begin
    AddInto(a, alen, b, blen, c, clen);
    { shift: a := b, b := c }
    SetLength(a, Length(b));
    for i := 0 to blen - 1 do
      a[i] := b[i];
    alen := blen;
    SetLength(b, Length(c));
    for i := 0 to clen - 1 do
      b[i] := c[i];
    blen := clen;
    if n = 300 then
    begin
      s := Leading(b, blen, blen);
      WriteLn('F(300) =');
      i := 1;
      while i <= Length(s) do
      begin
        WriteLn('  ', Copy(s, i, 50));
        i := i + 50;
      end;
    end;
    if n mod 2000 = 0 then
      WriteLn(Format('F(%d) has %d digits, digit sum %d, starts %s',
        [n, blen, DigitSum(b, blen), Leading(b, blen, 30)]));
  end;
end.
