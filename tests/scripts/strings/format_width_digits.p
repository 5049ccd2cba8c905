{ A width or precision is read with all its digits: one past Int32's range
  is an invalid format, as it is through "*", not its first nine digits. }
uses strings;

procedure Show(const F: string);
var
  n: Integer;
begin
  try
    n := Length(Format(F, [7]));
    WriteLn(F, ': ', n);
  except
    WriteLn(F, ': ', Exception.Message);
  end;
end;

begin
  Show('%12d');
  Show('%00000000012d');
  Show('%2147483648d');
  Show('%10000000000d');
  Show('%.99999999999d');
  Show('%-2147483648d');
end.
