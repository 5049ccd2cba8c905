{ The five compressors: known outputs, damaged input and round trips. }
uses compression, math;
var
  o, s, all, rnd, txt: String; i, m, k: Integer;

function Hex(const s: String): String;
var j: Integer;
begin
  Result := '';
  for j := 1 to Length(s) do Result := Result + IntToHex(Ord(s[j]), 2) + ' ';
end;

function Pack(m: Integer; const s: String): String;
begin
  case m of
    0: LH6Compress(s, Result);
    1: BHCompress(s, Result);
    2: LZCompress(s, Result);
    3: LZWCompress(s, Result);
    4: SynCompress(s, Result);
  end;
end;

function Unpack(m: Integer; const s: String): String;
begin
  case m of
    0: LH6Decompress(s, Result);
    1: BHDecompress(s, Result);
    2: LZDecompress(s, Result);
    3: LZWDecompress(s, Result);
    4: SynDecompress(s, Result);
  end;
end;

function Name(m: Integer): String;
begin
  case m of 0: Result := 'LH6'; 1: Result := 'BH'; 2: Result := 'LZ'; 3: Result := 'LZW'; else Result := 'Syn'; end;
end;

begin
  LH6Compress('', o); WriteLn('LH6Compress(''''): ', Hex(o));
  LH6Decompress(#$80#$BA, o); WriteLn('LH6Decompress(80 BA): "', o, '"');
  o := 'old'; LH6Decompress('', o); WriteLn('LH6Decompress(''''): "', o, '"');
  BHCompress('ab', o); WriteLn('BHCompress(ab): ', Hex(o));
  LZCompress('aaa', o); WriteLn('LZCompress(aaa): ', Hex(o));
  LZWCompress('aaa', o); WriteLn('LZWCompress(aaa): ', Hex(o));
  LZWDecompress(#$00#$80#$C0#$31, o); WriteLn('LZWDecompress: ', o);
  SynDecompress('not packed', o); WriteLn('SynDecompress(not packed): ', o);
  SynDecompress('', o); WriteLn('SynDecompress(''''): "', o, '"');
  o := 'old';
  try LZDecompress(#$FF#$FF#$FF#$FF#$01#$02, o); WriteLn('LZ damaged: no error') except WriteLn('LZ damaged: ', Exception.ClassName, ' o=', o) end;
  o := 'old';
  try BHDecompress(#$FF#$FF#$FF#$7F#$00#$01#$02, o); WriteLn('BH damaged: no error') except WriteLn('BH damaged: ', Exception.ClassName, ' o=', o) end;
  all := '';
  for i := 0 to 255 do all := all + Chr(i);
  RandSeed := 7;
  SetLength(rnd, 100000);
  for i := 1 to Length(rnd) do rnd[i] := Chr(Random(256));
  txt := '';
  while Length(txt) < 100000 do txt := txt + 'the quick brown fox jumps over the lazy dog ' + IntToStr(Length(txt)) + #10;
  for m := 0 to 4 do
  begin
    Write(Name(m), ':');
    for k := 0 to 4 do
    begin
      case k of 0: s := ''; 1: s := 'a'; 2: s := all; 3: s := rnd; 4: s := txt; end;
      Write(' ', Unpack(m, Pack(m, s)) = s);
    end;
    WriteLn;
  end;
end.
