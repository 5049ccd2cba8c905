{ DecodeDateFully is True for a leap year only.  A date before 1 January
  of year 1 decodes to all zeros and is no leap year (it was True, year 0
  being a multiple of 400); the years around the calendar's ends decode
  as they are. }
uses datetime;
var
  y, m, d, dow: UInt16;
  values: array of Double;
  i: Integer;
begin
  values := [EncodeDate(2024, 2, 29), EncodeDate(2023, 3, 1), EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31),
             EncodeDate(1, 1, 1) - 1, EncodeDate(1, 1, 1) - 400, EncodeDate(9999, 12, 31) + 1];
  for i := 0 to High(values) do
    WriteLn(FloatToStr(values[i]), ': ', DecodeDateFully(values[i], y, m, d, dow), ' ', y, '-', m, '-', d, ' ', dow);
end.
