{ The text of a date variant (VarToStr, assignment to a string, WriteLn)
  exists for the years 1 to 9999 only.  A date after 9999 read as a date
  of this century ("01/01/00" for 1 January 10000), one before year 1 as
  "00/00/00", a huge one failed with a floating point error: each is now
  the variant's invalid cast (WriteLn shows the type's name, as for any
  variant without a text), and the value is still there as a number. }
uses variants;
var
  v: Variant;
  s: String;
  values: array of Double;
  i: Integer;
begin
  values := [-693593.0, -693593.5, 0.0, 2958465.0, 2958465.5, 2958466.0, 2958466.25, 3000000.0, 1.0E10,
             -693594.0, -693594.5, -700000.0, -1.0E10];
  for i := 0 to High(values) do
  begin
    v := VarFromDateTime(values[i]);
    Write(FloatToStr(values[i]), ': ');
    try
      s := VarToStr(v);
      WriteLn('[', s, ']');
    except
      WriteLn(Exception.ClassName, ' ', Exception.Message, '; as a number ', FloatToStr(VarToDateTime(v)));
    end;
  end;
  v := VarFromDateTime(2958466.0);
  try s := v; WriteLn('assigned [', s, ']') except WriteLn('assigned: ', Exception.Message) end;
  try WriteLn(v) except WriteLn('WriteLn: ', Exception.Message) end;
  try s := 'on ' + v; WriteLn(s) except WriteLn('concatenated: ', Exception.Message) end;
end.
