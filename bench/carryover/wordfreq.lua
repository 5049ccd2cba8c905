-- Word frequencies: a text of WORDS words is generated from a vocabulary
-- of made-up words (syllables drawn with a linear congruential generator,
-- common words more likely), with capitals, commas and full stops.  The
-- text is split into lower-case words, counted in a table keyed by the
-- word, and the words are sorted by count (then alphabetically).
local VOCAB = 5000
local WORDS = 800000
local SYLLABLES = "kalominerusativobadefiguhojazepo"
local IM, IA, IC = 139968, 3877, 29573

local seed = 7
local function pick(n)
  seed = (seed * IA + IC) % IM
  return seed * n // IM
end

local function makeWord()
  local w = ""
  for _ = 1, 2 + pick(3) do
    local k = pick(16)
    w = w .. SYLLABLES:sub(2 * k + 1, 2 * k + 2)
  end
  return w
end

local vocab = {}
for i = 0, VOCAB - 1 do
  vocab[i] = makeWord()
end

local parts = {}
local newSentence = true
for _ = 1, WORDS do
  local w = vocab[pick(VOCAB) * pick(VOCAB) // VOCAB]
  if newSentence then
    w = w:sub(1, 1):upper() .. w:sub(2)
  end
  parts[#parts + 1] = w
  newSentence = false
  if pick(12) == 0 then
    parts[#parts + 1] = ". "
    newSentence = true
  elseif pick(9) == 0 then
    parts[#parts + 1] = ", "
  else
    parts[#parts + 1] = " "
  end
end
local text = table.concat(parts)

local counts = {}
local total = 0
for w in text:gmatch("%a+") do
  w = w:lower()
  counts[w] = (counts[w] or 0) + 1
  total = total + 1
end

local entries = {}
for k, n in pairs(counts) do
  entries[#entries + 1] = { key = k, count = n }
end
table.sort(entries, function(a, b)
  if a.count ~= b.count then return a.count > b.count end
  return a.key < b.key
end)

local once, longest = 0, 1
for i, e in ipairs(entries) do
  if e.count == 1 then once = once + 1 end
  if #e.key > #entries[longest].key then longest = i end
end
local used = #entries
print(string.format("%d characters, %d words, %d different, %d seen once", #text, total, used, once))
for i = 1, 15 do
  local e = entries[i]
  print(string.format("%-10s %6d %.4f", e.key, e.count, e.count / total))
end
print("rarest: " .. entries[used].key .. " " .. entries[used - 1].key .. " " .. entries[used - 2].key)
print("longest: " .. entries[longest].key .. " (" .. entries[longest].count .. ")")
