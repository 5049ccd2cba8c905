-- String processing on a long generated text of letter runs: a Caesar
-- shift and ROT13 there and back, run-length encoding and decoding, and
-- a pass over the words with find and sub.  Strings are built up in
-- tables of pieces and joined with table.concat.
local RUNS = 100000
local SHIFT = 7
local IM, IA, IC = 139968, 3877, 29573

local seed = 11
local function pick(n)
  seed = (seed * IA + IC) % IM
  return seed * n // IM
end

local function makeText()
  local parts = {}
  for _ = 1, RUNS do
    local c
    if pick(6) == 0 then
      c = " "
    else
      c = string.char(string.byte("a") + pick(pick(26) + 1))
    end
    local len = 1 + pick(3)
    if pick(10) == 0 then
      len = len + pick(12)
    end
    for _ = 1, len do
      parts[#parts + 1] = c
    end
  end
  return table.concat(parts)
end

local A, Z, a, z = string.byte("A"), string.byte("Z"), string.byte("a"), string.byte("z")

local function caesar(s, k)
  local out = {}
  for i = 1, #s do
    local b = s:byte(i)
    if b >= a and b <= z then
      b = a + (b - a + k) % 26
    elseif b >= A and b <= Z then
      b = A + (b - A + k) % 26
    end
    out[i] = string.char(b)
  end
  return table.concat(out)
end

local function encode(s)
  local out = {}
  local i = 1
  while i <= #s do
    local c = s:sub(i, i)
    local n = 1
    while i + n <= #s and s:sub(i + n, i + n) == c do
      n = n + 1
    end
    out[#out + 1] = n .. c
    i = i + n
  end
  return table.concat(out)
end

local function decode(s)
  local out = {}
  for n, c in s:gmatch("(%d+)(%D)") do
    out[#out + 1] = string.rep(c, tonumber(n))
  end
  return table.concat(out)
end

local function checksum(s)
  local h = 0
  for i = 1, #s do
    h = (h * 31 + s:byte(i)) % 1000003
  end
  return h
end

local function yesNo(b)
  return b and "yes" or "no"
end

local plain = makeText()
print(string.format("text: %d characters, checksum %d", #plain, checksum(plain)))
print("  [" .. plain:sub(1, 60) .. "]")

local shifted = caesar(plain, SHIFT)
local rot = caesar(shifted, 13)
local back = caesar(caesar(rot, 13), 26 - SHIFT)
print(string.format("caesar %d: checksum %d, rot13 checksum %d, round trip %s",
  SHIFT, checksum(shifted), checksum(rot), yesNo(back == plain)))
print("  [" .. rot:sub(1, 60) .. "]")

local encoded = encode(plain)
local unpacked = decode(encoded)
print(string.format("run-length: %d characters (%.3f of the text), checksum %d, decodes %s",
  #encoded, #encoded / #plain, checksum(encoded), yesNo(unpacked == plain)))
print("  [" .. encoded:sub(1, 60) .. "]")

local words, withEe, posSum, capitals = 0, 0, 0, 0
local longest = ""
local mixed = {}
for w in plain:gmatch("[^ ]+") do
  words = words + 1
  if w:find("ee", 1, true) then withEe = withEe + 1 end
  posSum = posSum + (w:find("d", 1, true) or 0)
  if #w > #longest then longest = w end
  if words % 3 == 0 then
    w = w:sub(1, 1):upper() .. w:sub(2)
  end
  if w:find("A", 1, true) == 1 then capitals = capitals + 1 end
  mixed[#mixed + 1] = w .. " "
end
mixed = table.concat(mixed)
print(string.format("words: %d, with \"ee\" %d, sum of Pos(d) %d, starting with A %d",
  words, withEe, posSum, capitals))
print(string.format("longest word: %d letters, %s", #longest, encode(longest)))
print(string.format("mixed case rot13: checksum %d, back %s",
  checksum(caesar(mixed, 13)), yesNo(caesar(caesar(mixed, 13), 13) == mixed)))
