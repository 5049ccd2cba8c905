local function popcount(x)
  local r = 0
  while x ~= 0 do
    r = r + (x & 1)
    x = x >> 1
  end
  return r
end
local function reverse16(x)
  local r = 0
  for i = 0, 15 do
    r = (r << 1) | (x & 1)
    x = x >> 1
  end
  return r
end
local state
local function xorshift()
  state = state ~ ((state << 13) & 0xFFFFFFFF)
  state = state ~ (state >> 17)
  state = state ~ ((state << 5) & 0xFFFFFFFF)
  return state & 0x7FFFFFFF
end
local total = 0
for i = 0, 999999 do total = total + popcount(i) end
print("popcount total " .. total)
local rev = 0
for i = 0, 199999 do rev = (rev + reverse16(i & 0xFFFF)) % 1000003 end
print("reverse sum " .. rev)
local gray = 0
for i = 0, 999999 do gray = gray ~ (i ~ (i >> 1)) end
print("gray xor " .. gray)
state = 2463534242
local mix = 0
for i = 1, 500000 do mix = (mix + xorshift() % 1000) % 1000000007 end
print("xorshift mix " .. mix)
