-- fasta: DNA sequences in FASTA format, one repeated from a fixed text and two
-- drawn from weighted alphabets with a linear congruential generator.
local N = 400000
local LINE = 60
local IM = 139968
local IA = 3877
local IC = 29573

local ALU = 'GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG' ..
            'GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA' ..
            'CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT' ..
            'ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA' ..
            'GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG' ..
            'AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC' ..
            'AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA'

local IUB = {
  { 'a', 0.27 }, { 'c', 0.12 }, { 'g', 0.12 }, { 't', 0.27 },
  { 'B', 0.02 }, { 'D', 0.02 }, { 'H', 0.02 }, { 'K', 0.02 },
  { 'M', 0.02 }, { 'N', 0.02 }, { 'R', 0.02 }, { 'S', 0.02 },
  { 'V', 0.02 }, { 'W', 0.02 }, { 'Y', 0.02 },
}

local HOMO_SAPIENS = {
  { 'a', 0.3029549426680 }, { 'c', 0.1979883004921 },
  { 'g', 0.1975473066391 }, { 't', 0.3015094502008 },
}

local last = 42

local function random(limit)
  last = (last * IA + IC) % IM
  return limit * last / IM
end

local function repeat_fasta(header, src, n)
  local out = { header }
  local k = #src
  local pos = 1
  while n > 0 do
    local m = math.min(n, LINE)
    local line = {}
    for c = 1, m do
      line[c] = src:sub(pos, pos)
      pos = pos + 1
      if pos > k then pos = 1 end
    end
    out[#out + 1] = table.concat(line)
    n = n - m
  end
  io.write(table.concat(out, '\n'), '\n')
end

local function random_fasta(header, tbl, n)
  local chars, probs = {}, {}
  local acc = 0.0
  for i, entry in ipairs(tbl) do
    chars[i] = entry[1]
    acc = acc + entry[2]
    probs[i] = acc
  end
  local last_index = #tbl
  local out = { header }
  while n > 0 do
    local m = math.min(n, LINE)
    local line = {}
    for c = 1, m do
      local r = random(1.0)
      local i = 1
      while i < last_index and r >= probs[i] do
        i = i + 1
      end
      line[c] = chars[i]
    end
    out[#out + 1] = table.concat(line)
    n = n - m
  end
  io.write(table.concat(out, '\n'), '\n')
end

repeat_fasta('>ONE Homo sapiens alu', ALU, 2 * N)
random_fasta('>TWO IUB ambiguity codes', IUB, 3 * N)
random_fasta('>THREE Homo sapiens frequency', HOMO_SAPIENS, 5 * N)
