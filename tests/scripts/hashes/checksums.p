{ Checksums, CRCs, digests and check digits of the hashes unit. }
uses hashes;
const
  S = '123456789';
var
  i: Integer; c32, c24: LongInt; c16, carc: Word; cs: Smallint; c64: QWord; a: Longword;
begin
  WriteLn('CRC32 ', CRC32(S, 0), ' CRC32Ex ', CRC32Ex(S, 0));
  WriteLn('CRC24 ', CRC24(S, $B704CE), ' CRC16 ', CRC16(S, 0), ' CRC16/FFFF ', CRC16(S, $FFFF));
  WriteLn('CRCARC ', CRCARC(S, 0), ' Checksum ', Checksum(S, 0));
  WriteLn('CRC64 ', CRC64(S, 0));
  WriteLn('Kermit16 ', Kermit16(S, 0), ' Adler32 ', Adler32(S, 1), ' InternetChecksum ', InternetChecksum(S, 0));
  WriteLn('empty: Checksum ', Checksum('', 0), ' ', Checksum('', 5), ' Internet ', InternetChecksum('', 0),
          ' CRC32 ', CRC32('', 0));
  c32 := 0; c24 := $B704CE; c16 := 0; carc := 0; cs := 0; c64 := 0; a := 1;
  for i := 1 to Length(S) do
  begin
    c32 := CRC32ByChar(S[i], c32);
    c24 := CRC24ByChar(S[i], c24);
    c16 := CRC16ByChar(S[i], c16);
    carc := CRCARCByChar(S[i], carc);
    cs := ChecksumByChar(S[i], cs);
    c64 := CRC64ByChar(S[i], c64);
    Adler32ByChar(S[i], a);
  end;
  WriteLn('by char: ', c32 = CRC32Ex(S, 0), ' ', c24 = $21CF02, ' ', c16 = $31C3, ' ', carc = $BB3D, ' ',
          cs = $2189, ' ', c64 = CRC64(S, 0), ' ', a = $091E01DE);
  WriteLn('MD5 ', MD5(''));
  WriteLn('SHA1 ', SHA1('abc'));
  WriteLn('SHA256 ', SHA256('abc'));
  WriteLn('RIPEMD160 ', RIPEMD160('abc'));
  WriteLn('MD4 ', MD4('abc'), ' MD2 ', MD2('abc'));
  WriteLn('SEDOL ', SEDOL('B0YBKJ'), SEDOL('710889'), SEDOL('B0WNLY'), SEDOL(''), SEDOL('b0ybkj'), SEDOL('ZZZZZZ'));
  WriteLn('LUNHTEST ', LUNHTEST('79927398713'), ' ', LUNHTEST('79927398710'), ' ', LUNHTEST(''));
end.
