{ A UInt64 index past High(Int64) lies outside every array: its bits read as
  an Int64 would be negative, and must not land on an element of an array
  whose bounds are negative.  The message shows the index as written. }
{$R+}
type
  TRec = record v: array[-1..1] of Byte; end;
var
  a: array[-2..2] of Integer;
  m: array[-1..1] of array[-1..1] of Integer;
  d: array of Integer;
  r: TRec;
  s: string;
  u: UInt64;
  c: Cardinal;
  i: Integer;

procedure Show(const A: array of Integer; k: UInt64);
begin
  try
    WriteLn('open: ', A[k]);
  except
    WriteLn('open: ', Exception.Message);
  end;
end;

begin
  for i := -2 to 2 do a[i] := i * 10;
  SetLength(d, 3);
  s := 'abc';
  for u in [18446744073709551614, 9223372036854775808, High(UInt64)] do begin
    try a[u] := 99; WriteLn('written a[', u, ']'); except WriteLn('static: ', Exception.Message); end;
    try WriteLn(a[u]); except WriteLn('static read: ', Exception.Message); end;
    try d[u] := 1; WriteLn('written d[', u, ']'); except WriteLn('dynamic: ', Exception.Message); end;
    try WriteLn(s[u]); except WriteLn('string: ', Exception.Message); end;
    try m[u][0] := 1; WriteLn('written m'); except WriteLn('outer: ', Exception.Message); end;
    try m[0][u] := 1; WriteLn('written m'); except WriteLn('inner: ', Exception.Message); end;
    try r.v[u] := 1; WriteLn('written r'); except WriteLn('field: ', Exception.Message); end;
    Show([1, 2, 3], u);
  end;
  WriteLn('a[-2] = ', a[-2], ', m[-1][0] = ', m[-1][0], ', r.v[-1] = ', r.v[-1]);
  // Indexes inside the bounds, of every unsigned width.
  u := 1;
  c := 2;
  WriteLn(a[u], ' ', a[c], ' ', d[u], ' ', s[u], ' ', m[u][0]);
  Show([1, 2, 3], 2);
  c := 4294967294;
  try WriteLn(a[c]); except WriteLn('cardinal: ', Exception.Message); end;
end.
