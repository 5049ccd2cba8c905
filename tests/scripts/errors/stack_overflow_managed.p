{ A "Stack overflow" in a routine that takes managed values by value (a
  dynamic array, a record holding one, an array of arrays) releases every
  frame's arguments on the way out: the caller's values stay whole. }
type
  TA = array of Integer;
  TAA = array of TA;
  TR = record
    name: string;
    items: TA;
  end;

function ByArray(n: Integer; a: TA): Integer;
begin
  if n = 0 then Result := 0 else Result := 1 + ByArray(n - 1, a);
end;

function ByRecord(n: Integer; r: TR): Integer;
begin
  if n = 0 then Result := 0 else Result := 1 + ByRecord(n - 1, r);
end;

function ByNested(n: Integer; a: TAA): Integer;
begin
  if n = 0 then Result := 0 else Result := 1 + ByNested(n - 1, a);
end;

var
  x: TA;
  r: TR;
  m: TAA;
begin
  SetLength(x, 3);
  x[0] := 7;
  try
    WriteLn(ByArray(100000000, x));
  except
    WriteLn('array: ', Exception.Message);
  end;
  r.name := 'rec';
  r.items := x;
  try
    WriteLn(ByRecord(100000000, r));
  except
    WriteLn('record: ', Exception.Message);
  end;
  SetLength(m, 2);
  m[1] := x;
  try
    WriteLn(ByNested(100000000, m));
  except
    WriteLn('nested: ', Exception.Message);
  end;
  x[1] := 8;
  WriteLn(Length(x), ' ', x[0], ' ', x[1], ' ', r.name, ' ', r.items[1], ' ', m[1][1]);
end.
