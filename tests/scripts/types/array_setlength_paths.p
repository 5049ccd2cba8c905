{ SetLength of dynamic arrays: a new block, the array's own block grown and
  shrunk, the same length, a block shared with another array, elements that
  need finalising and elements that need nothing, arrays freed when their
  routine ends, lengths of 0 and below, and lengths no memory holds. }
uses strings;
type
  TRec = record
    s: string;
    n: Integer;
  end;
var
  a, b: array of Integer;
  s: array of string;
  r: array of TRec;
  m: array of array of Integer;
  i, sum: Integer;

procedure Show(const What: string; const x: array of Integer);
var
  i: Integer;
  t: string;
begin
  t := '';
  for i := 0 to High(x) do
    t := t + IntToStr(x[i]) + ' ';
  WriteLn(What, ': ', Length(x), ' [', t, ']');
end;

function LocalSum(n: Integer): Double;
var
  x: array of Double;
  i: Integer;
begin
  SetLength(x, n);
  for i := 0 to n - 1 do
    x[i] := i;
  SetLength(x, n div 2);
  Result := 0;
  for i := 0 to High(x) do
    Result := Result + x[i];
end;

begin
  SetLength(a, 3);
  Show('new', a);
  a[0] := 7; a[2] := 9;
  SetLength(a, 6);
  Show('grown', a);
  SetLength(a, 2);
  Show('shrunk', a);
  SetLength(a, 2);
  Show('same', a);
  SetLength(a, 4);
  Show('regrown', a);
  b := a;
  SetLength(a, 5);
  a[0] := 1;
  Show('shared a', a);
  Show('shared b', b);
  b := a;
  SetLength(a, 5);
  a[1] := 2;
  Show('shared same length a', a);
  Show('shared same length b', b);
  SetLength(a, 0);
  Show('emptied', a);
  WriteLn('nil: ', Length(a) = 0);
  SetLength(a, 3);
  SetLength(a, -4);
  Show('below zero', a);

  SetLength(s, 2);
  s[0] := 'x'; s[1] := Copy('yz', 1, 2);
  SetLength(s, 4);
  WriteLn('strings grown: ', Length(s), ' ', s[0], s[1], ' [', s[2], s[3], ']');
  SetLength(s, 1);
  WriteLn('strings shrunk: ', Length(s), ' ', s[0]);
  SetLength(r, 1);
  r[0].s := 'rec'; r[0].n := 3;
  SetLength(r, 3);
  WriteLn('records grown: ', Length(r), ' ', r[0].s, r[0].n, ' [', r[2].s, r[2].n, ']');

  SetLength(m, 3, 4);
  m[2][3] := 5;
  SetLength(m[1], 6);
  WriteLn('rows: ', Length(m), ' ', Length(m[0]), ' ', Length(m[1]), ' ', m[2][3], ' ', m[1][5]);

  { elements that need no disposal, freed by their array's end and shared }
  for i := 1 to 3 do
    WriteLn('local: ', LocalSum(1000 * i));
  SetLength(a, 3);
  a[0] := 4;
  b := a;
  SetLength(a, 0);
  Show('shared, then emptied: a', a);
  Show('shared, then emptied: b', b);
  SetLength(b, 1);
  Show('its own again, shrunk: b', b);

  SetLength(a, 0);
  sum := 0;
  for i := 1 to 10000 do
  begin
    SetLength(a, Length(a) + 1);
    a[High(a)] := i;
  end;
  for i := 0 to High(a) do
    sum := sum + a[i];
  WriteLn('appended: ', Length(a), ' ', sum);

  try
    SetLength(a, High(Int64) div 2);
    WriteLn('no error');
  except
    WriteLn('too long: ', Exception.ClassName, ' ', Exception.Message, ' ', Length(a));
  end;
  try
    SetLength(a, Int64(1) shl 40);
    WriteLn('no error');
  except
    WriteLn('no room: ', Exception.ClassName, ' ', Exception.Message, ' ', Length(a));
  end;
  SetLength(b, 0);
  try
    SetLength(b, Int64(1) shl 40);
    WriteLn('no error');
  except
    WriteLn('no room for a new one: ', Exception.ClassName, ' ', Exception.Message, ' ', Length(b));
  end;
  SetLength(a, Int64(1) shl 40);
end.
