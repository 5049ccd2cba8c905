-- A shape hierarchy: circles, rectangles, squares (a kind of rectangle)
-- and triangles, each with its own area, perimeter, scaling and name, as
-- classes made of metatables; ROUNDS times a batch of COUNT shapes is
-- made, measured, scaled, measured again and dropped.
local ROUNDS = 1200
local COUNT = 500
local IM, IA, IC = 139968, 3877, 29573

local seed = 3
local function pick(n)
  seed = (seed * IA + IC) % IM
  return seed * n // IM
end

local Shape = {}
Shape.__index = Shape

function Shape:describe()
  return string.format("%s with area %.4f and perimeter %.4f", self:name(), self:area(), self:perimeter())
end

local Circle = setmetatable({}, { __index = Shape })
Circle.__index = Circle

function Circle.new(r)
  return setmetatable({ r = r }, Circle)
end
function Circle:area() return math.pi * self.r * self.r end
function Circle:perimeter() return 2.0 * math.pi * self.r end
function Circle:scale(f) self.r = self.r * f end
function Circle:name() return "circle" end

local Rect = setmetatable({}, { __index = Shape })
Rect.__index = Rect

function Rect.new(w, h)
  return setmetatable({ w = w, h = h }, Rect)
end
function Rect:area() return self.w * self.h end
function Rect:perimeter() return 2.0 * (self.w + self.h) end
function Rect:scale(f)
  self.w = self.w * f
  self.h = self.h * f
end
function Rect:name() return "rectangle" end

local Square = setmetatable({}, { __index = Rect })
Square.__index = Square

function Square.new(side)
  return setmetatable({ w = side, h = side }, Square)
end
function Square:name() return "square" end

local Triangle = setmetatable({}, { __index = Shape })
Triangle.__index = Triangle

function Triangle.new(a, b, c)
  return setmetatable({ a = a, b = b, c = c }, Triangle)
end
function Triangle:area()
  local h = (self.a + self.b + self.c) / 2.0
  return math.sqrt(h * (h - self.a) * (h - self.b) * (h - self.c))
end
function Triangle:perimeter() return self.a + self.b + self.c end
function Triangle:scale(f)
  self.a = self.a * f
  self.b = self.b * f
  self.c = self.c * f
end
function Triangle:name() return "triangle" end

local function makeShape()
  local x = 1 + pick(200) / 10.0
  local y = 1 + pick(200) / 10.0
  local kind = pick(4)
  if kind == 0 then
    return Circle.new(x)
  elseif kind == 1 then
    return Rect.new(x, y)
  elseif kind == 2 then
    return Square.new(x)
  else
    -- two sides and a third that closes the triangle
    return Triangle.new(x, y, math.abs(x - y) + 0.5 + pick(math.floor(2 * math.min(x, y)) - 1) / 2.0)
  end
end

local area, perimeter, scaledArea, best = 0.0, 0.0, 0.0, 0.0
local bestText = ""
local circles, squares = 0, 0
for pass = 1, ROUNDS do
  local batch = {}
  for i = 1, COUNT do
    batch[i] = makeShape()
  end
  for _, s in ipairs(batch) do
    area = area + s:area()
    perimeter = perimeter + s:perimeter()
    if s:name() == "circle" then
      circles = circles + 1
    elseif s:name() == "square" then
      squares = squares + 1
    end
  end
  local k = 1 + pass % 3
  for _, s in ipairs(batch) do
    s:scale(k * 0.5)
    local v = s:area()
    scaledArea = scaledArea + v
    if v > best then
      best = v
      bestText = s:describe()
    end
  end
  if pass % 200 == 0 then
    print(string.format("round %d: %s", pass, batch[1]:describe()))
  end
end
print(string.format("%d shapes, %d circles, %d squares", ROUNDS * COUNT, circles, squares))
print(string.format("total area %.4f, total perimeter %.4f, scaled area %.4f", area, perimeter, scaledArea))
print("largest: " .. bestText)
