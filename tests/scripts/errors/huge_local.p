{ A routine whose locals no stack holds (a static array of a terabyte)
  fails at its call with "Stack overflow", before its frame opens: nothing
  is written, and the caller's try block takes the error. }
type
  THuge = array[0..$FFFFFFFFFF] of Byte;

procedure Fill;
var
  a: THuge;
begin
  a[3] := 7;
  WriteLn(a[3]);
end;

begin
  try
    Fill;
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  WriteLn('after');
end.
