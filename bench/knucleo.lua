-- k-nucleotide: a DNA sequence drawn with a linear congruential generator;
-- counts every fragment of lengths 1, 2, 3, 4, 6, 12 and 18 in a table keyed
-- by the fragment, prints the frequencies of the short ones and the counts
-- of five given fragments.
local L = 240000
local IM = 139968
local IA = 3877
local IC = 29573

local last = 42

local function random(limit)
  last = (last * IA + IC) % IM
  return limit * last / IM
end

local function make_sequence(n)
  local chars = { 'A', 'C', 'G', 'T' }
  local probs = { 0.3029549426680, 0.1979883004921, 0.1975473066391, 0.3015094502008 }
  local acc = 0.0
  local cumulative = {}
  for i = 1, 4 do
    acc = acc + probs[i]
    cumulative[i] = acc
  end
  local out = {}
  for c = 1, n do
    local r = random(1.0)
    local i = 1
    while i < 4 and r >= cumulative[i] do
      i = i + 1
    end
    out[c] = chars[i]
  end
  return table.concat(out)
end

local function count_fragments(seq, k)
  local counts = {}
  for i = 1, #seq - k + 1 do
    local key = seq:sub(i, i + k - 1)
    counts[key] = (counts[key] or 0) + 1
  end
  return counts
end

local function print_frequencies(seq, k)
  local counts = count_fragments(seq, k)
  local total = #seq - k + 1
  local entries = {}
  for key, count in pairs(counts) do
    entries[#entries + 1] = { key = key, count = count }
  end
  table.sort(entries, function(a, b)
    if a.count ~= b.count then return a.count > b.count end
    return a.key < b.key
  end)
  for _, e in ipairs(entries) do
    print(string.format('%s %.3f', e.key, e.count * 100.0 / total))
  end
  print()
end

local seq = make_sequence(L)
print_frequencies(seq, 1)
print_frequencies(seq, 2)
for _, fragment in ipairs({ 'GGT', 'GGTA', 'GGTATT', 'GGTATTTTAATT', 'GGTATTTTAATTTATAGT' }) do
  local counts = count_fragments(seq, #fragment)
  print(string.format('%d %s', counts[fragment] or 0, fragment))
end
