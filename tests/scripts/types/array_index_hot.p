program array_index_hot;
{ Dynamic arrays indexed in loops long enough for the machine's quick paths,
  then at the edges: the first and last element, one past either end, an
  empty array, Int64 indexes beyond 32 bits, an array that changes length
  or moves while it is indexed.  The values and the range errors (message,
  line and column) are those of any single access. }
type
  TPair = record
    a, b: Int64;
  end;
var
  g: array of Integer;
  flags: array of Boolean;
  k, n: Integer;
  total: Int64;

procedure Show;
begin
  WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line, ', column ',
    Exception.Column);
end;

{ A global array, a local Int32 index: a sum, then one past either end. }
function SumGlobal(first, last: Integer): Int64;
var
  i: Integer;
begin
  Result := 0;
  for i := first to last do
    Result := Result + g[i];
end;

{ A local array and a local Int64 index; the index is compared in 64 bits. }
function SumLocal(len: Integer; first, last: Int64): Int64;
var
  a: array of Int64;
  i: Int64;
begin
  SetLength(a, len);
  for i := 0 to len - 1 do
    a[i] := i * 3;
  Result := 0;
  i := first;
  while i <= last do
  begin
    Result := Result + a[i];
    i := i + 1;
  end;
end;

{ One-byte elements with Int32 and Int64 indexes (the sieve's shape). }
function Primes(limit: Integer): Integer;
var
  i: Integer;
  j: Int64;
begin
  SetLength(flags, 0);
  SetLength(flags, limit + 1);
  Result := 0;
  for i := 2 to limit do
    if not flags[i] then
    begin
      Result := Result + 1;
      j := Int64(i) * i;
      while j <= limit do
      begin
        flags[j] := True;
        j := j + i;
      end;
    end;
end;

{ Records of 16 bytes. }
function Pairs(count: Integer): Int64;
var
  p: array of TPair;
  i: Integer;
begin
  SetLength(p, count);
  for i := 0 to count - 1 do
  begin
    p[i].a := i;
    p[i].b := p[i].a * 2;
  end;
  Result := 0;
  for i := 0 to count - 1 do
    Result := Result + p[i].b - p[i].a;
end;

{ The array grows by one element before each write: its block moves. }
function Growing(count: Integer): Int64;
var
  a: array of Integer;
  i: Integer;
begin
  for i := 0 to count - 1 do
  begin
    SetLength(a, i + 1);
    a[i] := i;
  end;
  Result := 0;
  for i := 0 to High(a) do
    Result := Result + a[i];
end;

{ The array shrinks while it is read: the read past its new end fails. }
function Shrinking(count: Integer): Int64;
var
  a: array of Integer;
  i: Integer;
begin
  SetLength(a, count);
  Result := 0;
  for i := 0 to count - 1 do
  begin
    if i = count div 2 then
      SetLength(a, i);
    Result := Result + a[i] + 1;
  end;
end;

{ Out-of-range reads caught one by one in a hot loop. }
function CaughtMisses(rounds: Integer): Integer;
var
  a: array of Integer;
  i: Integer;
begin
  SetLength(a, 10);
  Result := 0;
  for i := 0 to rounds - 1 do
    try
      Result := Result + a[i mod 12] * 0 + 1;
    except
      Result := Result + 1000;
    end;
end;

{ By reference: the array reached through a var parameter. }
function SumVar(var a: array of Integer): Int64;
var
  i: Integer;
begin
  Result := 0;
  for i := 0 to High(a) do
    Result := Result + a[i];
end;

begin
  n := 5000;
  SetLength(g, n);
  { a global index into a global array }
  for k := 0 to n - 1 do
    g[k] := k;
  WriteLn(SumGlobal(0, n - 1), ' ', SumGlobal(n - 1, n - 1), ' ', g[0], ' ', g[n - 1]);
  try
    WriteLn(SumGlobal(1, n));
  except
    Show;
  end;
  try
    WriteLn(SumGlobal(-1, 10));
  except
    Show;
  end;
  WriteLn(SumLocal(4000, 0, 3999), ' ', SumLocal(4000, 3999, 3999));
  try
    { 2^32: taken as 0 in 32 bits, it would be in range }
    WriteLn(SumLocal(4000, 4294967296, 4294967296));
  except
    Show;
  end;
  try
    WriteLn(SumLocal(4000, -4294967296, -4294967296));
  except
    Show;
  end;
  try
    WriteLn(SumLocal(0, 0, 0));
  except
    Show;
  end;
  WriteLn(Primes(100000), ' ', Primes(2), ' ', Primes(1));
  WriteLn(Pairs(3000));
  WriteLn(Growing(3000));
  try
    WriteLn(Shrinking(6000));
  except
    Show;
  end;
  WriteLn(CaughtMisses(3000));
  WriteLn(SumVar(g));
  SetLength(g, 0);
  try
    WriteLn(SumGlobal(0, 0));
  except
    Show;
  end;
  { uncaught: the run ends with the error's position }
  SetLength(g, 3);
  total := 0;
  for k := 0 to 3000 do
    total := total + g[k mod 4];
  WriteLn(total);
end.
