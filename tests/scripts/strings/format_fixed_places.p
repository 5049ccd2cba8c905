program format_fixed_places;
{ Reals written with a fixed number of places: halves, values just below and
  above a power of ten, very small and very large magnitudes, negative values
  that round to zero, and more places than a Double holds. }
uses strings;

procedure Row(v: Double);
begin
  WriteLn(Format('%.0f %.1f %.2f %.5f %.20f', [v, v, v, v, v]));
end;

var
  e: Extended;
begin
  Row(0.005);
  Row(2.675);
  Row(1.005);
  Row(0.125);
  Row(0.5);
  Row(1.5);
  Row(2.5);
  Row(99.995);
  Row(999.9999999);
  Row(1000.0000001);
  Row(1.0E-30);
  Row(1.0E20);
  Row(123456789.125);
  Row(-0.0049);
  Row(-2.5);
  Row(0.1);
  e := 1.0E4000;
  WriteLn(Format('%.2f|%.0f|%.3f|%.2f', [e / 1.0E3990, 1.0E27, 1.0E-5, e / 1.0E3960]));
end.
