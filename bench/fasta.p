program fasta;
{ fasta: DNA sequences in FASTA format, one repeated from a fixed text and two
  drawn from weighted alphabets with a linear congruential generator. }
const
  SIZE = 400000;
  LINE_LENGTH = 60;
  IM = 139968;
  IA = 3877;
  IC = 29573;
  ALU = 'GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG' +
        'GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA' +
        'CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT' +
        'ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA' +
        'GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG' +
        'AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC' +
        'AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA';

type
  TFrequency = record
    c: Char;
    p: Double;
  end;
  TFrequencies = array of TFrequency;

var
  last: Integer;

function NextRandom(limit: Double): Double;
begin
  last := (last * IA + IC) mod IM;
  Result := limit * last / IM;
end;

procedure RepeatFasta(const header, src: string; n: Integer);
var
  line: string;
  k, p, m, c: Integer;
begin
  WriteLn(header);
  k := Length(src);
  p := 1;
  while n > 0 do
  begin
    if n < LINE_LENGTH then
      m := n
    else
      m := LINE_LENGTH;
    SetLength(line, m);
    for c := 1 to m do
    begin
      line[c] := src[p];
      p := p + 1;
      if p > k then
        p := 1;
    end;
    WriteLn(line);
    n := n - m;
  end;
end;

procedure RandomFasta(const header: string; const table: TFrequencies; n: Integer);
var
  probs: array of Double;
  line: string;
  acc, r: Double;
  i, m, c, lastIndex: Integer;
begin
  WriteLn(header);
  SetLength(probs, Length(table));
  acc := 0.0;
  for i := 0 to High(table) do
  begin
    acc := acc + table[i].p;
    probs[i] := acc;
  end;
  lastIndex := High(table);
  while n > 0 do
  begin
    if n < LINE_LENGTH then
      m := n
    else
      m := LINE_LENGTH;
    SetLength(line, m);
    for c := 1 to m do
    begin
      r := NextRandom(1.0);
      i := 0;
      while (i < lastIndex) and (r >= probs[i]) do
        i := i + 1;
      line[c] := table[i].c;
    end;
    WriteLn(line);
    n := n - m;
  end;
end;

procedure Add(var table: TFrequencies; c: Char; p: Double);
begin
  SetLength(table, Length(table) + 1);
  table[High(table)].c := c;
  table[High(table)].p := p;
end;

var
  iub, homoSapiens: TFrequencies;
begin
  last := 42;
  Add(iub, 'a', 0.27); Add(iub, 'c', 0.12); Add(iub, 'g', 0.12); Add(iub, 't', 0.27);
  Add(iub, 'B', 0.02); Add(iub, 'D', 0.02); Add(iub, 'H', 0.02); Add(iub, 'K', 0.02);
  Add(iub, 'M', 0.02); Add(iub, 'N', 0.02); Add(iub, 'R', 0.02); Add(iub, 'S', 0.02);
  Add(iub, 'V', 0.02); Add(iub, 'W', 0.02); Add(iub, 'Y', 0.02);
  Add(homoSapiens, 'a', 0.3029549426680);
  Add(homoSapiens, 'c', 0.1979883004921);
  Add(homoSapiens, 'g', 0.1975473066391);
  Add(homoSapiens, 't', 0.3015094502008);
  RepeatFasta('>ONE Homo sapiens alu', ALU, 2 * SIZE);
  RandomFasta('>TWO IUB ambiguity codes', iub, 3 * SIZE);
  RandomFasta('>THREE Homo sapiens frequency', homoSapiens, 5 * SIZE);
end.
