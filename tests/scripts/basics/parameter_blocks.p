program parameter_blocks;
{ Script calls whose parameter blocks take every common size and mix of
  widths: each routine hands back what it was given, so a value moved to
  the wrong place or cut short shows in the output.  Each call runs in a
  loop, as the values pushed just before it must reach the frame intact
  every time. }

function Two(a, b: Integer): Integer;
begin
  Result := a * 10 + b;
end;

function Three(a: Integer; b: Int64; c: Integer): Int64;
begin
  Result := (a * 1000 + b) * 1000 + c;
end;

function Five(a, b, c, d, e: Integer): Integer;
begin
  Result := (((a * 10 + b) * 10 + c) * 10 + d) * 10 + e;
end;

function Mixed(a: Byte; b: Double; c: Integer; d: Int64; e: Word): Double;
begin
  Result := a + b + c + d + e;
end;

function Wide(a, b, c, d, e, f, g, h, i, j, k, l, m: Integer): Integer;
begin
  Result := a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k + 12 * l + 13 * m;
end;

function WithText(const s: string; n: Integer; t: string): string;
begin
  Result := s + IntToStr(n) + t;
end;

function WithExtended(a: Integer; x: Extended; b: Integer): Extended;
begin
  Result := a + x + b;
end;

var
  i: Integer;
  s2, s5, s13: Integer;
  s3: Int64;
  sm, sx: Double;
  joined: string;
begin
  s2 := 0; s3 := 0; s5 := 0; s13 := 0; sm := 0; sx := 0;
  for i := 1 to 1000 do
  begin
    s2 := s2 + Two(i mod 7, i mod 3);
    s3 := s3 + Three(i, 5000000000 + i, -i);
    s5 := s5 + Five(i mod 10, 1, 2, 3, i mod 4);
    sm := sm + Mixed(i mod 256, 0.5, -i, 3000000000, 65535);
    s13 := s13 + Wide(i, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -i);
    sx := sx + WithExtended(i, 0.25, -i);
  end;
  joined := WithText('a', 42, 'b');
  WriteLn(Two(3, 4));
  WriteLn(Three(1, 2, 3));
  WriteLn(Five(1, 2, 3, 4, 5));
  WriteLn(Mixed(200, 0.25, -7, 10000000000, 60000));
  WriteLn(Wide(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1));
  WriteLn(joined);
  WriteLn(WithExtended(2, 0.5, 3));
  WriteLn(s2);
  WriteLn(s3);
  WriteLn(s5);
  WriteLn(sm);
  WriteLn(s13);
  WriteLn(sx);
end.
