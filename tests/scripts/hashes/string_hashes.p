{ The 32-bit string hashes: bytes least significant first. }
uses hash;
var
  s: String; n: Integer; ok: Boolean; h: Cardinal;

function LE(v: Cardinal): String;
var k: Integer;
begin
  Result := '';
  for k := 0 to 3 do
  begin
    Result := Result + IntToHex(v and $FF, 2);
    v := v shr 8;
  end;
end;

begin
  WriteLn('empty: ', DJBHash(''), ' ', FNV1aHash(''), ' ', JSHash(''), ' ', APHash(''), ' ', KRHash(''));
  WriteLn('abc: ', FNV1aHash('abc'), ' ', ELFHash('abc'), ' ', DJBHash('abc'), ' ', KRHash('abc'), ' ',
          SDBMHash('abc'), ' ', BKDRHash('abc'));
  WriteLn('abc: ', RSHash('abc'), ' ', PJWHash('abc'), ' ', DEKHash('abc'), ' ', BPHash('abc'), ' ',
          FNVHash('abc'), ' ', APHash('abc'), ' ', CKHash('abc'), ' ', Murmur2('abc'), ' ', Hashof('abc'));
  WriteLn('SuperFastHash empty: "', SuperFastHash(''), '" ', SuperFastHashLargeData(''));
  ok := True; s := '';
  for n := 1 to 70 do
  begin
    s := s + Chr(120 + n);
    h := SuperFastHashLargeData(s);
    if SuperFastHash(s) <> LE(h) then ok := False;
  end;
  WriteLn('SuperFastHash agrees with LargeData: ', ok);
  WriteLn('SuperFastHash abcd ', SuperFastHash('abcd'), ' Murmur2 abcde ', Murmur2('abcde'));
end.
