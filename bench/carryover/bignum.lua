-- Big numbers as arrays of decimal digits, the lowest digit first:
-- factorials up to LAST_FACT by repeated multiplication with a small
-- number, and Fibonacci numbers up to LAST_FIB by repeated addition.
-- Prints digit counts, digit sums, leading digits and one whole number.
local LAST_FACT = 2500
local LAST_FIB = 10000

local function mulSmall(d, m)
  local carry = 0
  for i = 1, #d do
    local x = d[i] * m + carry
    d[i] = x % 10
    carry = x // 10
  end
  while carry > 0 do
    d[#d + 1] = carry % 10
    carry = carry // 10
  end
end

local function add(a, b)
  local c = {}
  local n = math.max(#a, #b)
  local carry = 0
  for i = 1, n do
    local x = carry + (a[i] or 0) + (b[i] or 0)
    c[i] = x % 10
    carry = x // 10
  end
  if carry > 0 then c[n + 1] = carry end
  return c
end

local function digitSum(d)
  local s = 0
  for i = 1, #d do s = s + d[i] end
  return s
end

local function leading(d, count)
  local out = {}
  local i = #d
  while i >= 1 and #out < count do
    out[#out + 1] = tostring(d[i])
    i = i - 1
  end
  return table.concat(out)
end

local function trailingZeros(d)
  local z = 0
  while z < #d and d[z + 1] == 0 do z = z + 1 end
  return z
end

local f = { 1 }
for n = 2, LAST_FACT do
  mulSmall(f, n)
  if n % 500 == 0 or n == 100 then
    print(string.format("%d! has %d digits, digit sum %d, %d trailing zeros, starts %s",
      n, #f, digitSum(f), trailingZeros(f), leading(f, 30)))
  end
end

local a, b = { 0 }, { 1 }
for n = 2, LAST_FIB do
  a, b = b, add(a, b)
  if n == 300 then
    local s = leading(b, #b)
    print("F(300) =")
    for i = 1, #s, 50 do
      print("  " .. s:sub(i, i + 49))
    end
  end
  if n % 2000 == 0 then
    print(string.format("F(%d) has %d digits, digit sum %d, starts %s",
      n, #b, digitSum(b), leading(b, 30)))
  end
end
