program runlength;
{ String processing on a long generated text of letter runs: a Caesar
  shift and ROT13 there and back, run-length encoding and decoding, and
  a pass over the words with Pos and Copy.  Strings are built up one
  piece at a time with concatenation. }
uses strings;

const
  RUNS = 100000;
  SHIFT = 7;
  IM = 139968;
  IA = 3877;
  IC = 29573;

var
  seed: Integer;

function Pick(n: Integer): Integer;
begin
  seed := (seed * IA + IC) mod IM;
  Result := seed * n div IM;
end;

function MakeText: string;
var
  i, j, len: Integer;
  c: Char;
begin
  Result := '';
  for i := 1 to RUNS do
  begin
    if Pick(6) = 0 then
      c := ' '
    else
      c := Chr(Ord('a') + Pick(Pick(26) + 1));
    len := 1 + Pick(3);
    if Pick(10) = 0 then
      len := len + Pick(12);
    for j := 1 to len do
      Result := Result + c;
  end;
end;

function Caesar(const s: string; k: Integer): string;
var
  i: Integer;
  c: Char;
begin
  Result := '';
  for i := 1 to Length(s) do
  begin
    c := s[i];
    if (c >= 'a') and (c <= 'z') then
      c := Chr(Ord('a') + (Ord(c) - Ord('a') + k) mod 26)
    else if (c >= 'A') and (c <= 'Z') then
      c := Chr(Ord('A') + (Ord(c) - Ord('A') + k) mod 26);
    Result := Result + c;
  end;
end;

function Encode(const s: string): string;
var
  i, n: Integer;
begin
  Result := '';
  i := 1;
  while i <= Length(s) do
  begin
    n := 1;
    while (i + n <= Length(s)) and (s[i + n] = s[i]) do
      n := n + 1;
    Result := Result + IntToStr(n) + s[i];
    i := i + n;
  end;
end;

function Decode(const s: string): string;
var
  i, n: Integer;
begin
  Result := '';
  n := 0;
  for i := 1 to Length(s) do
    if (s[i] >= '0') and (s[i] <= '9') then
      n := n * 10 + Ord(s[i]) - Ord('0')
    else
    begin
      Result := Result + StringOfChar(s[i], n);
      n := 0;
    end;
end;

function Checksum(const s: string): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 1 to Length(s) do
    Result := (Result * 31 + Ord(s[i])) mod 1000003;
end;

function YesNo(b: Boolean): string;
begin
  if b then
    Result := 'yes'
  else
    Result := 'no';
end;

var
  plain, shifted, rot, back, encoded, unpacked, w, longest, mixed: string;
  i, start, words, withEe, posSum, capitals: Integer;
begin
  seed := 11;
  plain := MakeText;
  WriteLn(Format('text: %d characters, checksum %d', [Length(plain), Checksum(plain)]));
  WriteLn('  [', Copy(plain, 1, 60), ']');

  shifted := Caesar(plain, SHIFT);
  rot := Caesar(shifted, 13);
  back := Caesar(Caesar(rot, 13), 26 - SHIFT);
  WriteLn(Format('caesar %d: checksum %d, rot13 checksum %d, round trip %s',
    [SHIFT, Checksum(shifted), Checksum(rot), YesNo(back = plain)]));
  WriteLn('  [', Copy(rot, 1, 60), ']');

  encoded := Encode(plain);
  unpacked := Decode(encoded);
  WriteLn(Format('run-length: %d characters (%.3f of the text), checksum %d, decodes %s',
    [Length(encoded), Length(encoded) / Length(plain), Checksum(encoded), YesNo(unpacked = plain)]));
  WriteLn('  [', Copy(encoded, 1, 60), ']');

  words := 0;
  withEe := 0;
  posSum := 0;
  capitals := 0;
  longest := '';
  mixed := '';
  i := 1;
  while i <= Length(plain) do
  begin
    if plain[i] = ' ' then
      i := i + 1
    else
    begin
      start := i;
      while (i <= Length(plain)) and (plain[i] <> ' ') do
        i := i + 1;
      w := Copy(plain, start, i - start);
      words := words + 1;
      if Pos('ee', w) > 0 then
        withEe := withEe + 1;
      posSum := posSum + Pos('d', w);
      if Length(w) > Length(longest) then
        longest := w;
      if words mod 3 = 0 then
        w := UpperCase(Copy(w, 1, 1)) + Copy(w, 2, Length(w) - 1);
      if Pos('A', w) = 1 then
        capitals := capitals + 1;
      mixed := mixed + w + ' ';
    end;
  end;
  WriteLn(Format('words: %d, with "ee" %d, sum of Pos(d) %d, starting with A %d',
    [words, withEe, posSum, capitals]));
  WriteLn(Format('longest word: %d letters, %s', [Length(longest), Encode(longest)]));
  WriteLn(Format('mixed case rot13: checksum %d, back %s',
    [Checksum(Caesar(mixed, 13)), YesNo(Caesar(Caesar(mixed, 13), 13) = mixed)]));
end.
