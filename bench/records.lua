-- Records with routines, the stand-in for classes: 100 bodies move in a box
-- for 4,000 steps through methods of their record types; records also pass
-- by value (sum works on its own copy) and by var (swap).
local COUNT, STEPS = 100, 4000

local Vec = {}
Vec.__index = Vec

function Vec.new(x, y)
  return setmetatable({x = x, y = y}, Vec)
end

function Vec:add(v)
  self.x = self.x + v.x
  self.y = self.y + v.y
end

function Vec:dot(v)
  return self.x * v.x + self.y * v.y
end

local Body = {}
Body.__index = Body

function Body.new(pos, vel)
  return setmetatable({pos = pos, vel = vel, bounces = 0}, Body)
end

function Body:advance()
  local pos, vel = self.pos, self.vel
  pos:add(vel)
  if pos.x < 0 or pos.x > 1000 then
    vel.x = -vel.x
    self.bounces = self.bounces + 1
  end
  if pos.y < 0 or pos.y > 1000 then
    vel.y = -vel.y
    self.bounces = self.bounces + 1
  end
end

local function sum(a, b)
  a = Vec.new(a.x, a.y)  -- a record passed by value is the callee's copy
  a:add(b)
  return a
end

local bodies = {}
for i = 0, COUNT - 1 do
  bodies[i] = Body.new(Vec.new(i * 7 % 1000, i * 13 % 1000), Vec.new(i % 7 + 1, i % 5 + 2))
end
local center = Vec.new(0, 0)
local energy = 0
for tick = 1, STEPS do
  for i = 0, COUNT - 1 do
    bodies[i]:advance()
  end
  for i = 0, COUNT - 1 do
    center = sum(center, bodies[i].pos)
  end
  if tick % 2 == 0 then
    bodies[0].vel, bodies[COUNT - 1].vel = bodies[COUNT - 1].vel, bodies[0].vel
  end
  local v = bodies[tick % COUNT].vel
  energy = energy + v:dot(v)
end
local bounces = 0
for i = 0, COUNT - 1 do
  bounces = bounces + bodies[i].bounces
end
print(center.x .. " " .. center.y .. " " .. bounces .. " " .. energy)
