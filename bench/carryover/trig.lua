local sin, cos, atan, sqrt = math.sin, math.cos, math.atan, math.sqrt
local s, c, t = 0.0, 0.0, 0.0
for i = 0, 1999999 do
  local a = i * 0.0001
  s = s + sin(a)
  c = c + cos(a)
  t = t + atan(a)
end
print(string.format("%.6f %.6f %.6f", s, c, t))
local x, y = 0.0, 0.0
for i = 1, 500000 do
  local r = sqrt(i)
  x = x + r * cos(i * 0.01)
  y = y + r * sin(i * 0.01)
end
print(string.format("%.4f %.4f", x, y))
