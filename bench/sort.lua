-- Quicksort of 500,000 numbers from a fixed linear congruential generator,
-- then a check that the array is in order.
local N = 500000

local function quicksort(a, lo, hi)
  while lo < hi do
    local pivot = a[(lo + hi) // 2]
    local i = lo
    local j = hi
    while i <= j do
      while a[i] < pivot do
        i = i + 1
      end
      while a[j] > pivot do
        j = j - 1
      end
      if i <= j then
        local t = a[i]
        a[i] = a[j]
        a[j] = t
        i = i + 1
        j = j - 1
      end
    end
    if j - lo < hi - i then
      quicksort(a, lo, j)
      lo = i
    else
      quicksort(a, i, hi)
      hi = j
    end
  end
end

local a = {}
local seed = 42
for k = 0, N - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  a[k] = seed // 16
end
quicksort(a, 0, N - 1)
local ok = true
for k = 1, N - 1 do
  if a[k - 1] > a[k] then
    ok = false
  end
end
print(a[0] .. " " .. a[N // 2] .. " " .. a[N - 1] .. " " .. (ok and "sorted" or "NOT SORTED"))
