program wordfreq;
{ Word frequencies: a text of WORDS words is generated from a vocabulary
  of made-up words (syllables drawn with a linear congruential generator,
  common words more likely), with capitals, commas and full stops.  The
  text is split into lower-case words, counted in a hash table with string
  keys, and the words are sorted by count (then alphabetically). }
uses strings;

const
  VOCAB_SIZE = 5000;
  WORDS = 800000;
  BUCKETS = 8192;
  SYLLABLES = 'kalominerusativobadefiguhojazepo';
  IM = 139968;
  IA = 3877;
  IC = 29573;

type
  TEntry = record
    key: string;
    count: Integer;
    next: Integer;
  end;

var
  seed: Integer;
  vocab: array of string;
  entries: array of TEntry;
  heads: array of Integer;
  used: Integer;

function Pick(n: Integer): Integer;
begin
  seed := (seed * IA + IC) mod IM;
  Result := seed * n div IM;
end;

function MakeWord: string;
var
  i, k: Integer;
begin
  Result := '';
  for i := 1 to 2 + Pick(3) do
  begin
    k := Pick(16);
    Result := Result + Copy(SYLLABLES, 2 * k + 1, 2);
  end;
end;

function HashOf(const key: string): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 1 to Length(key) do
    Result := (Result * 31 + Ord(key[i])) mod BUCKETS;
end;

procedure CountWord(const key: string);
var
  h, e: Integer;
begin
  h := HashOf(key);
  e := heads[h];
  while (e >= 0) and (entries[e].key <> key) do
    e := entries[e].next;
  if e >= 0 then
    entries[e].count := entries[e].count + 1
  else
  begin
    if used = Length(entries) then
      SetLength(entries, 2 * used + 16);
    entries[used].key := key;
    entries[used].count := 1;
    entries[used].next := heads[h];
    heads[h] := used;
    used := used + 1;
  end;
end;

function Before(const a, b: TEntry): Boolean;
begin
  if a.count <> b.count then
    Result := a.count > b.count
  else
    Result := a.key < b.key;
end;

procedure QuickSort(lo, hi: Integer);
var
  i, j: Integer;
  pivot, t: TEntry;
begin
  i := lo;
  j := hi;
  pivot := entries[(lo + hi) div 2];
  while i <= j do
  begin
    while Before(entries[i], pivot) do
      i := i + 1;
    while Before(pivot, entries[j]) do
      j := j - 1;
    if i <= j then
    begin
      t := entries[i];
      entries[i] := entries[j];
      entries[j] := t;
      i := i + 1;
      j := j - 1;
    end;
  end;
  if lo < j then
    QuickSort(lo, j);
  if i < hi then
    QuickSort(i, hi);
end;

var
  txt, w: string;
  i, start, total, once, longest: Integer;
  newSentence: Boolean;
  c: Char;
begin
  seed := 7;
  SetLength(vocab, VOCAB_SIZE);
  for i := 0 to VOCAB_SIZE - 1 do
    vocab[i] := MakeWord;

  txt := '';
  newSentence := True;
  for i := 1 to WORDS do
  begin
    w := vocab[Pick(VOCAB_SIZE) * Pick(VOCAB_SIZE) div VOCAB_SIZE];
    if newSentence then
      w := UpperCase(Copy(w, 1, 1)) + Copy(w, 2, Length(w) - 1);
    txt := txt + w;
    newSentence := False;
    if Pick(12) = 0 then
    begin
      txt := txt + '. ';
      newSentence := True;
    end
    else if Pick(9) = 0 then
      txt := txt + ', '
    else
      txt := txt + ' ';
  end;

  SetLength(heads, BUCKETS);
  for i := 0 to BUCKETS - 1 do
    heads[i] := -1;
  used := 0;
  total := 0;
  i := 1;
  while i <= Length(txt) do
  begin
    c := txt[i];
    if ((c >= 'a') and (c <= 'z')) or ((c >= 'A') and (c <= 'Z')) then
    begin
      start := i;
      while (i <= Length(txt)) and (((txt[i] >= 'a') and (txt[i] <= 'z')) or ((txt[i] >= 'A') and (txt[i] <= 'Z'))) do
        i := i + 1;
      CountWord(LowerCase(Copy(txt, start, i - start)));
      total := total + 1;
    end
    else
      i := i + 1;
  end;

  QuickSort(0, used - 1);
  once := 0;
  longest := 0;
  for i := 0 to used - 1 do
  begin
    if entries[i].count = 1 then
      once := once + 1;
    if Length(entries[i].key) > Length(entries[longest].key) then
      longest := i;
  end;
  WriteLn(Format('%d characters, %d words, %d different, %d seen once', [Length(txt), total, used, once]));
  for i := 0 to 14 do
    WriteLn(Format('%-10s %6d %.4f', [entries[i].key, entries[i].count, entries[i].count / total]));
  WriteLn('rarest: ', entries[used - 1].key, ' ', entries[used - 2].key, ' ', entries[used - 3].key);
  WriteLn('longest: ', entries[longest].key, ' (', entries[longest].count, ')');
end.
