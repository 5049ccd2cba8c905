-- Mandelbrot set: 400 x 400 points, at most 100 iterations each; counts the
-- points that stay inside.  Every operation is on doubles, in the same order
-- as the other versions, so the count is the same everywhere.
local size = 400.0
local width = 3.0
local height = 2.0
local xmin = 2.0
local ymin = 1.0
local limit = 4.0
local two = 2.0
local inside = 0
for y = 0, 399 do
  local ci = y * height / size - ymin
  for x = 0, 399 do
    local cr = x * width / size - xmin
    local zr = 0.0
    local zi = 0.0
    local n = 0
    while n < 100 do
      local zr2 = zr * zr
      local zi2 = zi * zi
      if zr2 + zi2 > limit then
        break
      end
      zi = two * zr * zi + ci
      zr = zr2 - zi2 + cr
      n = n + 1
    end
    if n == 100 then
      inside = inside + 1
    end
  end
end
print(inside)
