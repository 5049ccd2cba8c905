-- Collatz and friends: the longest Collatz chain below N (64-bit values),
-- the sum of greatest common divisors over a square of pairs, and the sum of
-- the digit sums of the cubes below M.
local N = 200000
local G = 300
local M = 200000

local function collatz_length(start)
  local n = start
  local steps = 0
  while n ~= 1 do
    if n % 2 == 0 then
      n = n // 2
    else
      n = 3 * n + 1
    end
    steps = steps + 1
  end
  return steps
end

local function gcd(a, b)
  while b ~= 0 do
    local t = a % b
    a = b
    b = t
  end
  return a
end

local best, best_start = 0, 0
for i = 1, N - 1 do
  local steps = collatz_length(i)
  if steps > best then
    best = steps
    best_start = i
  end
end
print(string.format('longest chain below %d: %d steps from %d', N, best, best_start))

local total = 0
for i = 1, G do
  for j = 1, G do
    total = total + gcd(i, j)
  end
end
print(string.format('sum of gcd over %d x %d: %d', G, G, total))

local digits = 0
for i = 1, M - 1 do
  local n = i * i * i
  while n > 0 do
    digits = digits + n % 10
    n = n // 10
  end
end
print(string.format('digit sum of cubes below %d: %d', M, digits))
