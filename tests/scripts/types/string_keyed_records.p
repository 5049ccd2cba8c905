program string_keyed_records;
{ Strings kept in records and arrays: compared, shared between two holders
  and then written, assigned to themselves, and held by the elements of a
  dynamic array of records that grows, shrinks and grows again. }

type
  TEntry = record
    key: string;
    count: Integer;
  end;

var
  a: array of TEntry;
  r1, r2: TEntry;
  base, t, u: string;
  w1, w2: UnicodeString;
  n, i, k, wrong: Integer;

function Show(const s: string): string;
var
  j: Integer;
begin
  Result := '';
  for j := 1 to Length(s) do
    if s[j] = #0 then
      Result := Result + '#0'
    else
      Result := Result + s[j];
end;

begin
  { Equality of two separate blocks of every length up to 40, with one
    character changed at every position in turn, #0 among them; the
    same in UTF-16. }
  wrong := 0;
  for n := 0 to 40 do
  begin
    base := '';
    for i := 1 to n do
      if i mod 7 = 3 then
        base := base + #0
      else
        base := base + Chr(Ord('a') + i mod 26);
    t := Copy(base + 'x', 1, n);   { the same text in another block }
    if (t <> base) or not (t = base) then
      wrong := wrong + 1;
    w1 := base;
    w2 := t;
    if w1 <> w2 then
      wrong := wrong + 1;
    for k := 1 to n do
    begin
      u := t;
      u[k] := Chr(Ord(u[k]) xor 1);
      if (u = base) or not (u <> base) or (base = u) then
        wrong := wrong + 1;
      w2 := u;
      if w1 = w2 then
        wrong := wrong + 1;
    end;
    { A longer and a shorter text that agree as far as they go. }
    if (base = base + #0) or (base + #0 = base) then
      wrong := wrong + 1;
    if (n > 0) and (Copy(base, 1, n - 1) = base) then
      wrong := wrong + 1;
  end;
  WriteLn('equality mismatches: ', wrong);
  WriteLn('empty: ', '' = Copy('abc', 4, 2), ' ', Copy('abc', 3, 10) = 'c', ' ', Copy('', 1, 1) <> '');

  { One key in two records, then one of them written. }
  t := Copy('ACGTACGT', 2, 4);
  r1.key := t;
  r2.key := r1.key;
  r2.key[1] := 'X';
  WriteLn(r1.key, ' ', r2.key, ' ', t, ' ', r1.key = t, ' ', r2.key = t);
  r1.key := r1.key;
  r2.key := r1.key;
  WriteLn(r1.key, ' ', r2.key, ' ', r1.key = r2.key);
  t := '';
  r1.key := r1.key + '!';
  WriteLn(r1.key, ' ', r2.key);

  { A dynamic array of records grown, written, shrunk and grown again: the
    kept elements keep their keys, the new ones read empty. }
  SetLength(a, 3);
  for i := 0 to 2 do
  begin
    a[i].key := Copy('abcdef', i + 1, 2);
    a[i].count := i + 1;
  end;
  a[1].key := a[1].key;
  a[2].key := a[0].key;
  SetLength(a, 2 * Length(a) + 16);
  WriteLn(Length(a), ' ', a[0].key, ' ', a[1].key, ' ', a[2].key, ' [', a[3].key, '] ', a[21].count);
  a[20].key := 'last';
  SetLength(a, 2);
  SetLength(a, 5);
  for i := 0 to High(a) do
    Write('[', a[i].key, ' ', a[i].count, ']');
  WriteLn;
  SetLength(a, 0);
  SetLength(a, 1);
  WriteLn(Length(a), ' [', a[0].key, '] ', a[0].count);

  { Keys with #0 inside stored and found. }
  SetLength(a, 4);
  a[0].key := 'a' + #0 + 'b';
  a[1].key := 'a' + #0 + 'c';
  a[2].key := 'a';
  a[3].key := 'a' + #0;
  t := 'a' + #0;
  k := -1;
  for i := 0 to High(a) do
    if a[i].key = t then
      k := i;
  WriteLn('found ', k, ' ', Show(a[k].key), ' ', Show(a[0].key), ' ', a[0].key < a[1].key);
end.
