{ Arrays whose bounds lie at the ends of Int64 print like any other: the
  routine that renders them names the low bound, which must read back as
  the same Int64. }
type
  TLow = array[Low(Int64)..Low(Int64) + 2] of Integer;
  THigh = array[High(Int64) - 1..High(Int64)] of string;
  TNested = array[Low(Int64)..Low(Int64) + 1] of array[-1..0] of Byte;
var
  l: TLow;
  h: THigh;
  n: TNested;
begin
  WriteLn(l);
  l[Low(Int64)] := 7;
  l[Low(Int64) + 2] := -3;
  WriteLn(l);
  WriteLn(ToStr('low: ', l));
  h[High(Int64)] := 'z';
  WriteLn(h);
  n[Low(Int64)][0] := 5;
  WriteLn(n);
end.
