program knucleo;
{ k-nucleotide: a DNA sequence drawn with a linear congruential generator;
  counts every fragment of lengths 1, 2, 3, 4, 6, 12 and 18 in a table
  keyed by the fragment, prints the frequencies of the short
  ones and the counts of five given fragments. }
uses strings;

const
  SEQ_LENGTH = 240000;
  IM = 139968;
  IA = 3877;
  IC = 29573;

var
  lastValue: Integer;

function NextRandom(limit: Double): Double;
begin
  lastValue := (lastValue * IA + IC) mod IM;
  Result := limit * lastValue / IM;
end;

function MakeSequence(n: Integer): string;
var
  cumulative: array[0..3] of Double;
  acc, r: Double;
  i, c: Integer;
begin
  acc := 0.0;
  acc := acc + 0.3029549426680;
  cumulative[0] := acc;
  acc := acc + 0.1979883004921;
  cumulative[1] := acc;
  acc := acc + 0.1975473066391;
  cumulative[2] := acc;
  acc := acc + 0.3015094502008;
  cumulative[3] := acc;
  SetLength(Result, n);
  for c := 1 to n do
  begin
    r := NextRandom(1.0);
    i := 0;
    while (i < 3) and (r >= cumulative[i]) do
      i := i + 1;
    Result[c] := 'ACGT'[i + 1];
  end;
end;

{ The units offer no map from strings to numbers, so the counts live in a
  chained hash table: BUCKETS heads, and the entries with their key, count
  and the index of the next entry of the same bucket. }
const
  BUCKETS = 262144;

type
  TEntry = record
    key: string;
    count: Integer;
    next: Integer;
  end;
  TCounts = record
    heads: array of Integer;
    entries: array of TEntry;
    size: Integer;
  end;

function HashOf(const key: string): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 1 to Length(key) do
    Result := (Result * 31 + Ord(key[i])) mod BUCKETS;
end;

function FindEntry(var counts: TCounts; const key: string): Integer;
begin
  Result := counts.heads[HashOf(key)];
  while (Result >= 0) and (counts.entries[Result].key <> key) do
    Result := counts.entries[Result].next;
end;

procedure CountKey(var counts: TCounts; const key: string);
var
  h, e: Integer;
begin
  h := HashOf(key);
  e := counts.heads[h];
  while (e >= 0) and (counts.entries[e].key <> key) do
    e := counts.entries[e].next;
  if e >= 0 then
    counts.entries[e].count := counts.entries[e].count + 1
  else
  begin
    if counts.size = Length(counts.entries) then
      SetLength(counts.entries, 2 * counts.size + 16);
    e := counts.size;
    counts.entries[e].key := key;
    counts.entries[e].count := 1;
    counts.entries[e].next := counts.heads[h];
    counts.heads[h] := e;
    counts.size := counts.size + 1;
  end;
end;

{ Counts every fragment of length k. }
procedure CountFragments(const seq: string; k: Integer; var counts: TCounts);
var
  i: Integer;
begin
  SetLength(counts.heads, BUCKETS);
  for i := 0 to BUCKETS - 1 do
    counts.heads[i] := -1;
  SetLength(counts.entries, 0);
  counts.size := 0;
  for i := 1 to Length(seq) - k + 1 do
    CountKey(counts, Copy(seq, i, k));
end;

procedure PrintFrequencies(const seq: string; k: Integer);
var
  counts: TCounts;
  keys: array of string;
  values: array of Integer;
  i, j, n, total, tv: Integer;
  tk: string;
begin
  CountFragments(seq, k, counts);
  total := Length(seq) - k + 1;
  n := counts.size;
  SetLength(keys, n);
  SetLength(values, n);
  for i := 0 to n - 1 do
  begin
    keys[i] := counts.entries[i].key;
    values[i] := counts.entries[i].count;
  end;
  { by count, the larger first; equal counts by key }
  for i := 1 to n - 1 do
  begin
    tk := keys[i];
    tv := values[i];
    j := i - 1;
    while (j >= 0) and ((values[j] < tv) or ((values[j] = tv) and (keys[j] > tk))) do
    begin
      keys[j + 1] := keys[j];
      values[j + 1] := values[j];
      j := j - 1;
    end;
    keys[j + 1] := tk;
    values[j + 1] := tv;
  end;
  for i := 0 to n - 1 do
    WriteLn(Format('%s %.3f', [keys[i], values[i] * 100.0 / total]));
  WriteLn;
end;

procedure PrintCount(const seq, fragment: string);
var
  counts: TCounts;
  e, n: Integer;
begin
  CountFragments(seq, Length(fragment), counts);
  e := FindEntry(counts, fragment);
  if e >= 0 then
    n := counts.entries[e].count
  else
    n := 0;
  WriteLn(Format('%d %s', [n, fragment]));
end;

var
  seq: string;
begin
  lastValue := 42;
  seq := MakeSequence(SEQ_LENGTH);
  PrintFrequencies(seq, 1);
  PrintFrequencies(seq, 2);
  PrintCount(seq, 'GGT');
  PrintCount(seq, 'GGTA');
  PrintCount(seq, 'GGTATT');
  PrintCount(seq, 'GGTATTTTAATT');
  PrintCount(seq, 'GGTATTTTAATTTATAGT');
end.
