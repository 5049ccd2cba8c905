-- eigenvalue norm: the largest eigenvalue of an infinite matrix, by the power
-- method over vectors of N numbers.
local N = 600

local function a(i, j)
  return 1.0 / ((i + j) * (i + j + 1) // 2 + i + 1)
end

local function multiply_av(v, av)
  for i = 0, N - 1 do
    local s = 0.0
    for j = 0, N - 1 do
      s = s + a(i, j) * v[j]
    end
    av[i] = s
  end
end

local function multiply_atv(v, atv)
  for i = 0, N - 1 do
    local s = 0.0
    for j = 0, N - 1 do
      s = s + a(j, i) * v[j]
    end
    atv[i] = s
  end
end

local function multiply_atav(v, atav, tmp)
  multiply_av(v, tmp)
  multiply_atv(tmp, atav)
end

local u, v, tmp = {}, {}, {}
for i = 0, N - 1 do
  u[i] = 1.0
  v[i] = 0.0
  tmp[i] = 0.0
end
for _ = 1, 10 do
  multiply_atav(u, v, tmp)
  multiply_atav(v, u, tmp)
end
local vbv, vv = 0.0, 0.0
for i = 0, N - 1 do
  vbv = vbv + u[i] * v[i]
  vv = vv + v[i] * v[i]
end
print(string.format('%.9f', math.sqrt(vbv / vv)))
