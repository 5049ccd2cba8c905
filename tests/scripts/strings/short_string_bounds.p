{ Copy, Delete and SetLength of short strings take start, count and length
  as the other string kinds do: a value past 255 is past the end (not its
  low byte), a negative count takes nothing, and a length past the type's
  maximum is refused. }
var
  ss: ShortString;
  s: string;
  s10: string[10];
  n: Integer;
begin
  ss := 'abcdefghijklmnopqrstuvwxyz';
  s := ss;
  n := 258;
  WriteLn('[', Copy(s, n, 2), '] [', Copy(ss, n, 2), ']');
  WriteLn('[', Copy(s, 2, -255), '] [', Copy(ss, 2, -255), ']');
  WriteLn('[', Copy(ss, 3, 2), '] [', Copy(ss, 25), '] [', Copy(ss, 0, 2), ']');
  n := 257;
  Delete(s, n, 1);
  Delete(ss, n, 1);
  WriteLn('[', s, '] [', ss, ']');
  Delete(ss, 2, 3);
  WriteLn(ss);
  ss := 'abc';
  SetLength(ss, 5);
  WriteLn(Length(ss));
  SetLength(ss, -3);
  WriteLn(Length(ss));
  try
    SetLength(ss, 300);
    WriteLn(Length(ss));
  except
    WriteLn(Exception.Message);
  end;
  try
    s10 := 'abc';
    SetLength(s10, 50);
    WriteLn(Length(s10));
  except
    WriteLn(Exception.Message);
  end;
  s10 := 'abcdef';
  SetLength(s10, 2);
  WriteLn(s10);
end.
