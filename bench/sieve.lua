-- Sieve of Eratosthenes: the primes up to 2,000,000, computed three times.
local function sieve(limit)
  local composite = {}
  for i = 0, limit do
    composite[i] = false
  end
  local count = 0
  local i = 2
  while i <= limit do
    if not composite[i] then
      count = count + 1
      local j = i * i
      while j <= limit do
        composite[j] = true
        j = j + i
      end
    end
    i = i + 1
  end
  return count
end

local count = 0
for _ = 1, 3 do
  count = sieve(2000000)
end
print(count)
