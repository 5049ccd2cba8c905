{ Bit sequences, single bits, bit scans and counts. }
uses bits;
var
  v: Longword; q: QWord; b: Byte; w: Word; lw: LongWord;
begin
  v := 1; bitsReverse(v, 3); WriteLn('bitsReverse(1, 3) ', v);
  WriteLn('bitsAsString(5, 4) ', bitsAsString(5, 4), ' bitsAsString(0, 0) "', bitsAsString(0, 0), '"');
  WriteLn('bitsPlus(1, 1, 1) ', bitsPlus(1, 1, 1));
  WriteLn('bitsPlus(3, 1, 20) ', bitsPlus(3, 1, 20));
  WriteLn('bitsPlus(1, 1, 32) ', bitsPlus(1, 1, 32));
  WriteLn('bitsEqual ', bitsEqual(5, 6, 0), ' ', bitsEqual(5, 5, 3), ' ', bitsEqual(5, 13, 3));
  try WriteLn(bitsAsString(1, 33)) except WriteLn('bitsAsString(1, 33) ', Exception.ClassName) end;
  v := 1; try bitsReverse(v, 40) except WriteLn('bitsReverse(1, 40) ', Exception.ClassName, ' v=', v) end;
  q := 1; ClearBit(q, 0); Write('ClearBit ', q);
  q := 0; SetBit(q, 64, True); Write(' SetBit(64) ', q);
  q := $FF; SetBit(q, 3, False); Write(' SetBit(3, False) ', q);
  q := QWord(1) shl 63; WriteLn(' GetBit(63) ', GetBit(q, 63), ' GetBit(62) ', GetBit(q, 62));
  WriteLn('BitScanForward ', BitScanForward($10), ' ', BitScanForward(0), ' ', BitScanForward(Low(Int64)));
  WriteLn('BitScanBackward ', BitScanBackward($10), ' ', BitScanBackward(-1), ' ', BitScanBackward(0), ' ',
          BitScanBackward(1));
  b := 255; w := $F0F0; lw := $FFFFFFFF; q := $FFFFFFFFFFFFFFFF;
  WriteLn('BitCount ', BitCount(b), ' ', BitCount(w), ' ', BitCount(lw), ' ', BitCount(q));
end.
