-- Heapsort: N random numbers from a linear congruential generator, sorted in
-- place with a binary heap; prints the largest, a middle one and a checksum.
local N = 500000
local IM = 139968
local IA = 3877
local IC = 29573

local last = 42

local function gen_random(limit)
  last = (last * IA + IC) % IM
  return limit * last / IM
end

-- ra[1..n] is the heap.
local function heapsort(n, ra)
  local l = (n >> 1) + 1
  local ir = n
  local rra
  while true do
    if l > 1 then
      l = l - 1
      rra = ra[l]
    else
      rra = ra[ir]
      ra[ir] = ra[1]
      ir = ir - 1
      if ir == 1 then
        ra[1] = rra
        return
      end
    end
    local i = l
    local j = l << 1
    while j <= ir do
      if j < ir and ra[j] < ra[j + 1] then j = j + 1 end
      if rra < ra[j] then
        ra[i] = ra[j]
        i = j
        j = j + i
      else
        j = ir + 1
      end
    end
    ra[i] = rra
  end
end

local ary = {}
for i = 1, N do
  ary[i] = gen_random(1.0)
end
heapsort(N, ary)
local ok = true
for i = 1, N - 1 do
  if ary[i] > ary[i + 1] then ok = false end
end
print(string.format('%.9f', ary[N]))
print(string.format('%.9f', ary[N // 2]))
print(ok and 'sorted' or 'NOT sorted')
