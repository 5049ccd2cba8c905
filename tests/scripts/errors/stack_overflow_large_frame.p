{ A routine that calls itself without end and takes a large record by value
  (or holds a large local) stops with "Stack overflow" once its frames fill
  the variable stack's limit, long before the call depth limit, and the run
  goes on: the frames do not take all the process's memory first. }
type
  TBig = record
    n: Integer;
    name: string;
    marks: array[0..1999] of set of Byte;
  end;

var
  depth: Integer;

function ByValue(b: TBig): Integer;
begin
  depth := depth + 1;
  Result := ByValue(b);
end;

function WithLocal(n: Integer): Integer;
var
  local: array[0..99999] of set of Byte;
begin
  depth := depth + 1;
  local[n mod 100000] := [n mod 256];
  Result := WithLocal(n + 1) + Ord(n in local[0]);
end;

var
  b: TBig;
begin
  b.name := 'kept';
  depth := 0;
  try
    WriteLn(ByValue(b));
  except
    WriteLn('caught: ', Exception.Message, ' ', (depth > 10) and (depth < 10000));
  end;
  depth := 0;
  try
    WriteLn(WithLocal(0));
  except
    WriteLn('caught: ', Exception.Message, ' ', (depth > 10) and (depth < 10000));
  end;
  WriteLn(b.name);
  { the limit left room for the frames a run goes on with }
  depth := 0;
  try
    WriteLn(ByValue(b));
  except
    WriteLn('caught again: ', Exception.Message);
  end;
end.
