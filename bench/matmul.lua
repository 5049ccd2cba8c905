-- Matrix multiplication: two N x N matrices of numbers, multiplied with the
-- plain triple loop over tables of rows.
local N = 320

local function make_matrix(n, seed)
  local tmp = 1.0 / n / n
  local m = {}
  for i = 0, n - 1 do
    local row = {}
    for j = 0, n - 1 do
      row[j] = tmp * (i - j + seed) * (i + j - seed)
    end
    m[i] = row
  end
  return m
end

local function multiply(a, b, n)
  local c = {}
  for i = 0, n - 1 do
    local row = {}
    for j = 0, n - 1 do row[j] = 0.0 end
    c[i] = row
  end
  for i = 0, n - 1 do
    local ai, ci = a[i], c[i]
    for j = 0, n - 1 do
      local s = 0.0
      for k = 0, n - 1 do
        s = s + ai[k] * b[k][j]
      end
      ci[j] = s
    end
  end
  return c
end

local a = make_matrix(N, 1)
local b = make_matrix(N, 2)
local c = multiply(a, b, N)
local trace = 0.0
for i = 0, N - 1 do
  trace = trace + c[i][i]
end
print(string.format('%.9f', c[N // 2][N // 2]))
print(string.format('%.9f', trace))
